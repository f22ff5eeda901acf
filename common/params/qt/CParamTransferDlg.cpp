#include "CParamTransferDlg.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>

#include "CInterfaceModbusRtu.h"
#include "CMyProgressCtrl.h"
#include "CParamTarget.h"
#include "CThread.h"
#include "TranslateDialog.h"

CParamTransferDlg::CParamTransferDlg(CParamTarget& sys, QWidget* parent) : QDialog(parent), m_sys(sys) {}

CParamTransferDlg::~CParamTransferDlg() { StopWorker(); }

void CParamTransferDlg::Build(const QSize& size, int progressId) {
  resize(size);
  m_failures = new QListWidget(this);
  m_failures->setSortingEnabled(true);
  m_failures->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetControlId(m_failures, 1088);
  m_progress = new CMyProgressCtrl(this);
  SetControlId(m_progress, progressId);
  const int w = size.width(), h = size.height();
  m_failures->setGeometry(3, 4, w - 6, h * 78 / 100);
  m_progress->setGeometry(3, h * 82 / 100, w - 6, h * 12 / 100);
}

int CParamTransferDlg::exec() {
  // Range 0 .. number of records, with a 16-bit upper bound.
  m_progress->setRange(0, static_cast<int>(std::min<size_t>(m_records.size(), 0xFFFF)));
  m_progress->setValue(0);
  QTimer::singleShot(0, this, [this] { StartWorker(); });
  return QDialog::exec();
}

void CParamTransferDlg::StartWorker() {
  if (m_worker) return;
  m_failures->clear();
  m_worker = std::make_unique<CThread>();
  m_worker->m_pCustomData = this;
  m_worker->m_dwExitTimeout = 2000;
  // The worker posts to the dialog only; the dialog waits for the worker
  // before it goes away, and Qt drops events for a receiver that is gone.
  m_worker->Start([this](CThread* thread) {
    paramtransfer::Callbacks cb;
    cb.progress = [this](int position) {
      QMetaObject::invokeMethod(this, [this, position] { m_progress->setValue(position); }, Qt::QueuedConnection);
    };
    cb.failed = [this](const CDBPARAMETER& record) {
      // The line names the reason where the drive access knows it (asked on
      // this thread, right after the failed request).
      QString line = FailureText(record);
      CInterfaceModbusRtu* drive = m_sys.GetDriveAccess();
      const std::string why =
          drive != nullptr && (record.Width == 16 || record.Width == 32) ? drive->GetLastErrorText() : std::string();
      if (!why.empty()) line += QString::fromUtf8("：") + QString::fromStdString(why);
      QMetaObject::invokeMethod(this, [this, line] { m_failures->addItem(line); }, Qt::QueuedConnection);
    };
    paramtransfer::Result result = Transfer(thread, cb);
    const bool failed = !result.Complete();
    {
      std::lock_guard<std::mutex> lock(m_resultLock);
      m_result = std::move(result);
    }
    QMetaObject::invokeMethod(this, [this, failed] { OnTransferDone(failed); }, Qt::QueuedConnection);
  });
}

void CParamTransferDlg::StopWorker() {
  if (!m_worker) return;
  m_worker->SetQuit();
  m_worker.reset();  // waits for the routine
}

void CParamTransferDlg::OnTransferDone(bool anyFailed) {
  m_finished = true;
  WidenExtent();
  if (!anyFailed) {
    StopWorker();
    done(QDialog::Accepted);
  }
  if (parentWidget()) parentWidget()->update();
}

void CParamTransferDlg::WidenExtent() {
  // The list box grows its horizontal range to the widest line by itself.
  m_failures->doItemsLayout();
}

void CParamTransferDlg::closeEvent(QCloseEvent* event) {
  StopWorker();
  m_finished = true;
  event->accept();
  done(QDialog::Rejected);
}

void CParamTransferDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
