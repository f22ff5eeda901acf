#include "CFeedbackChildDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "CDriveWindow.h"
#include "FeedbackLists.h"
#include "MotorWindowContext.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CFeedbackChildDlg::CFeedbackChildDlg(QWidget* parent) : CBaseDialog(parent) {
  setObjectName("6159");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  m_resolutionRow = new QWidget(this);
  auto* r = new QHBoxLayout(m_resolutionRow);
  r->setContentsMargins(0, 0, 0, 0);
  r->addWidget(new QLabel(U("编码器分辨率"), m_resolutionRow));
  m_resolutionEdit = new QLineEdit(m_resolutionRow);
  m_resolutionEdit->setObjectName("6503");
  r->addWidget(m_resolutionEdit, 1);
  r->addWidget(new QLabel(U("um"), m_resolutionRow));
  m_lineRow = new QWidget(this);
  auto* l = new QVBoxLayout(m_lineRow);
  l->setContentsMargins(0, 0, 0, 0);
  auto* lr = new QHBoxLayout;
  lr->addWidget(new QLabel(U("编码器线数"), m_lineRow));
  m_lineEdit = new QLineEdit(m_lineRow);
  m_lineEdit->setObjectName("6505");
  lr->addWidget(m_lineEdit, 1);
  l->addLayout(lr);
  l->addWidget(new QLabel(U(" 注：编码器线数=电机极距(单位:0.1mm)*2/A(波长)"), m_lineRow));
  top->addWidget(m_resolutionRow);
  top->addWidget(m_lineRow);
  Layout(true);
}

void CFeedbackChildDlg::Layout(bool analog) {
  m_lineRow->setVisible(analog);
  m_resolutionRow->setVisible(!analog);
  update();
}

bool CFeedbackChildDlg::Take() {
  double r = 0, l = 0;
  if (!ParseNumberField(m_resolutionEdit->text(), r) || !ParseNumberField(m_lineEdit->text(), l)) {
    motorqt::Show(this, CDriveWindow::NotANumber().toStdString());
    return false;
  }
  m_resolution = r;
  m_lineCount = l;
  return true;
}

void CFeedbackChildDlg::UpdateControls() {
  m_resolutionEdit->setText(FormatNumberField(m_resolution));
  m_lineEdit->setText(FormatNumberField(m_lineCount));
}
