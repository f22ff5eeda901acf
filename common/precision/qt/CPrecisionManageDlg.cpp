#include "CPrecisionManageDlg.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "CPrecisionCompensateDialog.h"
#include "CPrecisionMeasureDlg.h"

CPrecisionManageDlg::CPrecisionManageDlg(const PrecisionTarget& target, QWidget* parent)
    : QDialog(parent), m_target(target) {
  setWindowTitle(QStringLiteral("精度补偿"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName("c17404");
  m_measure = new CPrecisionMeasureDlg(target, m_tabs);
  m_compensate = new CPrecisionCompensateDialog(target, m_tabs);
  m_tabs->addTab(m_measure, QStringLiteral("精度测量"));
  m_tabs->addTab(m_compensate, QStringLiteral("精度补偿"));
  m_tabs->setCurrentIndex(0);
  layout->addWidget(m_tabs);
  resize(std::max(sizeHint().width(), 980), std::max(sizeHint().height(), 640));
}

CPrecisionManageDlg::~CPrecisionManageDlg() {
  // The pages stop their workers, write Correct.ini and switch the servo off.
  delete m_measure;
  delete m_compensate;
}

void CPrecisionManageDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
