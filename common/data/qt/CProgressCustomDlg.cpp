#include "CProgressCustomDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "CSysParam.h"
#include "CThread.h"
#include "DataPrompts.h"
#include "DriveServices.h"

CProgressCustomDlg::CProgressCustomDlg(QWidget* parent, CInterfaceModbusRtu* drive)
    : QDialog(parent), m_pDrive(drive), m_progress(new QProgressBar(this)), m_text(new QLabel(this)) {
  setWindowTitle(QStringLiteral("进度条"));
  setObjectName(QStringLiteral("IDD_%1").arg(IDD));
  // 299 x 50 dialog units of the 9-point dialog font.
  setFixedSize(448, 81);
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
  m_progress->setObjectName(QString::number(IDC_PROGRESS));
  m_text->setObjectName(QString::number(IDC_TEXT));
  m_progress->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addWidget(m_progress);
}

CProgressCustomDlg::~CProgressCustomDlg() { StopWorker(); }

void CProgressCustomDlg::StopWorker() {
  if (m_pThread) {
    m_pThread->SetQuit();
    m_pThread.reset();  // waits for the routine, which ends at its next check
  }
}

void CProgressCustomDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_pThread && !m_following) OnInitDialog();
}

void CProgressCustomDlg::ShowFollowing() {
  m_following = true;
  setWindowModality(Qt::NonModal);
  if (m_bClosable) setWindowFlag(Qt::WindowCloseButtonHint, true);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_text->setText(m_strText);
  show();
}

void CProgressCustomDlg::OnInitDialog() {
  if (m_bClosable && !(windowFlags() & Qt::WindowCloseButtonHint)) {
    setWindowFlag(Qt::WindowCloseButtonHint, true);
    show();
  }
  m_progress->setRange(0, 100);
  m_progress->setValue(0);
  m_text->setText(m_strText);
  if (m_pThread) return;
  CInterfaceModbusRtu* drive = m_pDrive;
  if (drive == nullptr && CSysParam::Instance()) drive = CSysParam::Instance()->GetDriveAccess();
  m_pThread = std::make_unique<CThread>();
  m_pThread->m_pCustomData = this;
  m_pThread->m_dwExitTimeout = 2000;
  m_pThread->m_bQuit = 0;
  QPointer<CProgressCustomDlg> self(this);
  const uint16_t reg = m_nRegister;
  const int doneValue = m_nDoneValue, failedValue = m_nFailedValue, limit = m_nTimeLimit;
  m_pThread->Start([self, drive, reg, doneValue, failedValue, limit](CThread* thread) {
    PollRegisterRoutine(thread, drive, reg, doneValue, failedValue, limit, [self](int code, int percent) {
      // Posted: the dialog handles it on its own thread, if it still exists.
      if (CProgressCustomDlg* dlg = self.data())
        QMetaObject::invokeMethod(dlg, [self, code, percent] {
          if (self) self->OnProgressMessage(code, percent);
        }, Qt::QueuedConnection);
    });
  });
}

void CProgressCustomDlg::OnProgressMessage(int wParam, int lParam) {
  if (m_ending) return;
  switch (wParam) {
    case 2:
      m_progress->setValue(lParam);
      break;
    case 1:
      m_progress->setValue(100);
      done(1);
      break;
    case 0:
      done(2);
      break;
    case -1:
      done(2);
      dataprompt::Show(this, "操作失败", dataprompt::kOk);
      break;
    default:
      break;
  }
}

void CProgressCustomDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CProgressCustomDlg::closeEvent(QCloseEvent* event) {
  if (m_ending) return;
  event->ignore();
  if (m_bClosable) done(2);
}

void CProgressCustomDlg::done(int result) {
  if (m_following) {
    hide();
    if (m_onClosed) m_onClosed();
    return;
  }
  m_ending = true;
  StopWorker();
  QDialog::done(result);
}

void InstallProgressDialogRunner() {
  SetRegisterPollRunner([](void* owner, CInterfaceModbusRtu* drive, const std::string& text, uint16_t reg,
                           int doneValue, int failedValue, int limitMs) {
    CProgressCustomDlg dlg(static_cast<QWidget*>(owner), drive);
    dlg.m_strText = QString::fromStdString(text);
    dlg.m_nRegister = reg;
    dlg.m_nDoneValue = doneValue;
    dlg.m_nFailedValue = failedValue;
    dlg.m_nTimeLimit = limitMs;
    return dlg.DoModal();
  });
}
