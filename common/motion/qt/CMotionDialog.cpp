#include "CMotionDialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "CDriveAccessLock.h"
#include "CDriveWork.h"
#include "CJOGButton.h"
#include "CPrompt.h"
#include "CThread.h"
#include "DriveServices.h"
#include "MotionDrive.h"
#include "TypedNumber.h"

CMotionDialog::CMotionDialog(const MotionTarget& target, MotionForm form, QWidget* parent)
    : QDialog(parent), m_target(target), m_form(form) {}

CMotionDialog::~CMotionDialog() { drivework::Stop(m_poll); }

void CMotionDialog::Tell(const QString& text) {
  CPrompt::Instance()->Show(this, text, QString(), CPrompt::kOk, CPrompt::kInformation);
}

bool CMotionDialog::Ask(const QString& text) {
  return CPrompt::Instance()->Show(this, text, QString(), CPrompt::kYesNo, CPrompt::kQuestion) == CPrompt::kIdYes;
}

bool CMotionDialog::RunDrive(const std::function<void()>& work) {
  if (!m_cmds.RunAndWait(work)) return false;
  if (m_closeRequested) QTimer::singleShot(0, this, &QWidget::close);
  return true;
}

bool CMotionDialog::DeferCloseWhileBusy() {
  if (!Busy()) return false;
  m_closeRequested = true;
  m_cmds.Interrupt();
  return true;
}

void CMotionDialog::PostPress(std::function<void(const Context&)> work, std::function<void(bool ran)> done) {
  m_cmds.Press(std::move(work), std::move(done));
}

void CMotionDialog::PostStop(std::function<void()> work, std::function<void()> done) {
  m_cmds.Stop(std::move(work), std::move(done));
}

void CMotionDialog::StartWatch(std::function<int(const Context&)> pass, std::function<void(int)> onEnd, int restMs) {
  m_cmds.Watch(std::move(pass), std::move(onEnd), restMs);
}

void CMotionDialog::StopWatch() { m_cmds.StopWatch(); }

void CMotionDialog::StopThenTell(int code, const std::function<void(int)>& stop) {
  StopWatch();
  const int tries = code == motiondrive::kLinkLost ? 1 : 10;
  // Ahead of other windows' work on the line, as the look that found it.
  PostStop(
      [stop, tries] {
        CDriveAccessLock::Urgent urgent;
        stop(tries);
      },
      [this, code] { Tell(QString::fromUtf8(motiondrive::StopText(code))); });
}

void CMotionDialog::TellNotANumber(int id, const QString& text) {
  // Checked as the edit loses the focus to a JOG button being pressed: the
  // message follows that press, which starts nothing.
  CJOGButton::TellAfterPress(this, [this, id, text] {
    Tell(text);
    if (QWidget* w = Control(id)) w->setFocus();
  });
}

bool CMotionDialog::IntegerOf(int id, int64_t& value) {
  int64_t v = 0;
  if (!typednum::Integer(Text(id), &v)) {
    TellNotANumber(id, QString::fromUtf8("请输入一个整数。"));
    return false;
  }
  value = v;
  return true;
}

bool CMotionDialog::NumberOf(int id, double& value) {
  double v = 0;
  if (!typednum::Decimal(Text(id), &v)) {
    TellNotANumber(id, QString::fromUtf8("请输入一个数字。"));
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
  m_checksCancelled = false;
  if (!RunDrive([&] { state = GetDriveState(m_target.drive, 10); }) || m_checksCancelled) return false;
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
      }) ||
      m_checksCancelled)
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
