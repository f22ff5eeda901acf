#include "CSlaveProgressDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "CMachinePage.h"
#include "TranslateDialog.h"

namespace ecat {

CSlaveProgressDlg::CSlaveProgressDlg(QWidget* parent) : QDialog(parent) {
  SetControlId(this, 6811);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_label = new QLabel(QStringLiteral("Static"), this);
  SetControlId(m_label, 6785);
  m_bar = new QProgressBar(this);
  SetControlId(m_bar, 6096);
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label);
  layout->addWidget(m_bar);
  resize(483, 73);  // 322 x 45 dialog units
}

void CSlaveProgressDlg::OnProgress(int percent) {
  if (percent >= 0) m_bar->setValue(percent);
}

void CSlaveProgressDlg::OnSlave(int station, int reading) {
  m_label->setText((reading ? QString::fromUtf8("上传站号[%1]参数...") : QString::fromUtf8("下载站号[%1]参数..."))
                       .arg(station));
}

void CSlaveProgressDlg::keyPressEvent(QKeyEvent* event) {
  if (IsDialogKey(event)) return;
  QDialog::keyPressEvent(event);
}

void CSlaveProgressDlg::closeEvent(QCloseEvent* event) {
  emit stopRequested();
  event->accept();
  done(QDialog::Rejected);
}

}  // namespace ecat
