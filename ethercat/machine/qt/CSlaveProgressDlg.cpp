#include "CSlaveProgressDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "CMachinePage.h"
#include "TranslateDialog.h"

namespace ecat {

CSlaveProgressDlg::CSlaveProgressDlg(QWidget* parent, int stopBoundMs) : QDialog(parent) {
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
  m_stopBound = new QTimer(this);
  m_stopBound->setSingleShot(true);
  m_stopBound->setInterval(stopBoundMs);
  connect(m_stopBound, &QTimer::timeout, this, &CSlaveProgressDlg::OnStopOverdue);
}

void CSlaveProgressDlg::Finish() {
  m_stopBound->stop();
  done(QDialog::Accepted);
}

void CSlaveProgressDlg::OnStopOverdue() {
  m_stopOverdue = true;
  m_label->setText(QString::fromUtf8("停止请求未得到响应，通信仍在进行，请等待其结束..."));
}

void CSlaveProgressDlg::OnProgress(int percent) {
  if (percent >= 0) m_bar->setValue(percent);
}

void CSlaveProgressDlg::OnSlave(int station, int reading) {
  // Once stopping, the window says so rather than the next slave.
  if (m_stopAsked) return;
  m_label->setText((reading ? QString::fromUtf8("上传站号[%1]参数...") : QString::fromUtf8("下载站号[%1]参数..."))
                       .arg(station));
}

void CSlaveProgressDlg::keyPressEvent(QKeyEvent* event) {
  if (IsDialogKey(event)) return;
  QDialog::keyPressEvent(event);
}

void CSlaveProgressDlg::closeEvent(QCloseEvent* event) {
  // The window stays until the run has ended: its report closes it.
  event->ignore();
  emit stopRequested();
  if (m_stopAsked) return;
  m_stopAsked = true;
  m_label->setText(QString::fromUtf8("正在停止..."));
  m_stopBound->start();
}

}  // namespace ecat
