#include "CMotionDialog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "CDriveWork.h"
#include "CPrompt.h"
#include "CThread.h"
#include "DriveServices.h"
#include "MotionDrive.h"

CMotionDialog::CMotionDialog(const MotionTarget& target, MotionForm form, QWidget* parent)
    : QDialog(parent), m_target(target), m_form(form) {}

CMotionDialog::~CMotionDialog() {
  drivework::Stop(m_poll);
  if (m_waiting) {
    int pending = kWaitPending;
    if (!m_waiting->compare_exchange_strong(pending, kWaitCancelled)) {
      // Running: told to quit, its tries and pauses end at once.
      m_cmds->Post(CDriveCommands::kMustRun, {});
      QElapsedTimer t;
      t.start();
      while (m_waiting->load() == kWaitRunning && t.elapsed() < 2000) QThread::msleep(2);
    }
  }
  // The close writes posted by the window go on without it.
  m_cmds->Release(kCloseBoundMs);
}

void CMotionDialog::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kInformation);
}

bool CMotionDialog::Ask(const QString& text) {
  return CPrompt::Instance()->Show(this, text, QString(), CPrompt::kYesNo, CPrompt::kQuestion) == CPrompt::kIdYes;
}

bool CMotionDialog::RunDrive(const std::function<void()>& work) {
  if (m_busy) return false;
  m_busy = true;
  QPointer<CMotionDialog> self(this);
  QEventLoop loop;
  QPointer<QEventLoop> loopGuard(&loop);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  // The work refers to this frame: a window destroyed meanwhile cancels it
  // before it starts, or waits for it to end (see the destructor).
  m_waiting = std::make_shared<std::atomic<int>>(kWaitPending);
  m_cmds->Post(
      CDriveCommands::kOrdinary,
      [work, stage = m_waiting](const Context&) {
        int pending = kWaitPending;
        if (!stage->compare_exchange_strong(pending, kWaitRunning)) return;
        work();
        *stage = kWaitDone;
      },
      this, [loopGuard] {
        if (loopGuard) loopGuard->quit();
      });
  loop.exec();
  if (!self) return false;
  m_busy = false;
  if (m_closeRequested) QTimer::singleShot(0, this, &QWidget::close);
  return true;
}

bool CMotionDialog::DeferCloseWhileBusy() {
  if (!m_busy) return false;
  m_closeRequested = true;
  // An empty must-run command: the one running is told to quit.
  m_cmds->Post(CDriveCommands::kMustRun, {});
  return true;
}

void CMotionDialog::PostPress(std::function<void(const Context&)> work, std::function<void(bool ran)> done) {
  m_cmds->Post(CDriveCommands::kPress, std::move(work), this, CDriveCommands::Done(std::move(done)));
}

void CMotionDialog::PostStop(std::function<void()> work, std::function<void()> done) {
  m_cmds->Post(CDriveCommands::kMustRun, [work = std::move(work)](const Context&) { work(); }, this, std::move(done));
}

void CMotionDialog::StartWatch(std::function<int(const Context&)> pass, std::function<void(int)> onEnd, int restMs) {
  m_cmds->Repeat(
      [pass = std::move(pass)](const Context& ctx) {
        const int code = pass(ctx);
        // A read cut short by a stop posted meanwhile is no lost link.
        return ctx.Interrupted() ? 0 : code;
      },
      restMs, this, std::move(onEnd));
}

void CMotionDialog::StopWatch() { m_cmds->StopRepeating(); }

void CMotionDialog::StopThenTell(int code, const std::function<void(int)>& stop) {
  StopWatch();
  const int tries = code == motiondrive::kLinkLost ? 1 : 10;
  PostStop([stop, tries] { stop(tries); }, [this, code] { Tell(QString::fromUtf8(motiondrive::StopText(code))); });
}

bool CMotionDialog::IntegerOf(int id, int64_t& value) {
  bool ok = false;
  const qlonglong v = Text(id).trimmed().toLongLong(&ok);
  if (!ok) {
    Tell(QString::fromUtf8("请输入一个整数。"));
    if (QWidget* w = Control(id)) w->setFocus();
    return false;
  }
  value = v;
  return true;
}

bool CMotionDialog::NumberOf(int id, double& value) {
  bool ok = false;
  const double v = Text(id).trimmed().toDouble(&ok);
  if (!ok) {
    Tell(QString::fromUtf8("请输入一个数字。"));
    if (QWidget* w = Control(id)) w->setFocus();
    return false;
  }
  value = v;
  return true;
}

void CMotionDialog::SetText(int id, const QString& text) {
  if (auto* e = ControlAs<QLineEdit>(id)) e->setText(text);
  else if (QWidget* w = Control(id)) w->setProperty("text", text);
}

QString CMotionDialog::Text(int id) const {
  if (auto* e = ControlAs<QLineEdit>(id)) return e->text();
  QWidget* w = Control(id);
  return w ? w->property("text").toString() : QString();
}

void CMotionDialog::SetEnabled(int id, bool on) {
  if (QWidget* w = Control(id)) w->setEnabled(on);
}

bool CMotionDialog::CheckServoReady() {
  int state = kDriveNoAnswer;
  if (!RunDrive([&] { state = GetDriveState(m_target.drive, 10); })) return false;
  const char* text = ServoNotReadyText(state);
  if (!text) return true;
  CPrompt::Instance()->Show(this, QString::fromUtf8(text), QString(), CPrompt::kOk, CPrompt::kNoIcon);
  return false;
}

bool CMotionDialog::ReadyToSwitchOn() {
  if (!CheckServoReady()) return false;
  int stop = 0;
  bool estop = false;
  if (!RunDrive([&] {
        stop = motiondrive::PoleGate(m_target, m_form == MotionForm::kSerial);
        if (!stop) estop = motiondrive::EmergencyStopActive(m_target);
      }))
    return false;
  if (stop) return false;
  if (!estop) return true;
  if (!Ask(QString::fromUtf8("设备处于急停状态，取消急停继续请点击“是”"))) return false;
  return RunDrive([&] { motiondrive::ClearEmergencyStop(m_target); });
}

void CMotionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_initialised) return;
  m_initialised = true;
  OnInitDialog();
}

void CMotionDialog::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
