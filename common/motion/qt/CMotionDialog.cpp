#include "CMotionDialog.h"

#include <QAction>
#include <QHideEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <memory>

#include "CDriveAccessLock.h"
#include "CJOGButton.h"
#include "CPrompt.h"
#include "DriveServices.h"
#include "MotionDrive.h"
#include "PoleRule.h"
#include "RequestSentNotice.h"

CMotionDialog::CMotionDialog(const MotionTarget& target, MotionForm form, QWidget* parent)
    : QDialog(parent), CDriveWindow(this), m_target(target), m_form(form) {
  // Before the focused control sees the key: a held JOG button would take
  // Escape as its own release.
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  esc->setContext(Qt::WindowShortcut);
  connect(esc, &QShortcut::activated, this, &CMotionDialog::EmergencyStop);
}

CMotionDialog::~CMotionDialog() = default;

void CMotionDialog::RunDrive(std::function<void()> work, std::function<void()> then) {
  RunDrive([work = std::move(work)](const Context&) { work(); }, std::move(then));
}

void CMotionDialog::RunDrive(std::function<void(const Context&)> work, std::function<void()> then) {
  std::function<void()> step;
  if (then)
    step = [this, shown = m_shown, then = std::move(then)] {
      if (shown == m_shown && isVisible()) then();
    };
  CDriveWindow::RunDrive(std::move(work), std::move(step));
}

void CMotionDialog::CheckServoReady(std::function<void(bool)> next) {
  const int run = ++m_checkRun;
  auto state = std::make_shared<int>(kDriveNoAnswer);
  RunDrive([state, drive = m_target.drive] { *state = GetDriveState(drive, 10); },
           [this, run, state, next = std::move(next)] {
             if (run != m_checkRun) return next(false);
             const char* text = ServoNotReadyText(*state);
             if (text)
               CPrompt::Instance()->Show(this, QString::fromUtf8(text), QString(), CPrompt::kOk, CPrompt::kNoIcon);
             next(!text);
           });
}

void CMotionDialog::ReadyToSwitchOn(std::function<void(bool)> next) {
  CheckServoReady([this, next = std::move(next)](bool ready) {
    if (!ready) return next(false);
    const int run = m_checkRun;
    struct Gate {
      bool poleMissing = false;
      bool estop = false;
    };
    auto gate = std::make_shared<Gate>();
    RunDrive(
        [gate, target = m_target] {
          gate->poleMissing = motiondrive::PoleUnidentified(target);
          if (!gate->poleMissing) gate->estop = motiondrive::EmergencyStopActive(target);
        },
        [this, run, gate, next] {
          if (run != m_checkRun) return next(false);
          if (!PoleCheckPassed(gate->poleMissing)) return next(false);
          if (!gate->estop) return next(true);
          if (!Ask(QString::fromUtf8("设备处于急停状态，取消急停继续请点击“是”"))) return next(false);
          RunDrive([target = m_target] { motiondrive::ClearEmergencyStop(target); },
                   [this, run, next] { next(run == m_checkRun); });
        });
  });
}

bool CMotionDialog::PoleCheckPassed(bool poleMissing) {
  if (!poleMissing) return true;
  if (Ask(QString::fromUtf8(polerule::kQuestion)) && m_target.openPoleIdentification) m_target.openPoleIdentification();
  return false;
}

void CMotionDialog::StopThenTell(int code, std::vector<std::function<bool(int)>> steps) {
  StopWatch();
  const bool lost = code == motiondrive::kLinkLost;
  // The watch pass has sent the first step and had the message shown.
  const int sent = lost ? m_lostStopSent->exchange(kNotSent) : kNotSent;
  const bool firstSent = sent != kNotSent;
  const int tries = lost ? 1 : 10;
  const QString text = QString::fromUtf8(motiondrive::StopText(code));
  const auto tell = [this, text] { Tell(text); };
  for (size_t i = sent == kSentConfirmed ? 1 : 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    const bool withMessage = !firstSent && (lost ? i == 0 : last);
    if (lost && withMessage) {
      PostOwedThenTell(steps[i], tell, tries);
      continue;
    }
    // Ahead of other windows' work on the line, as the look that found it.
    PostOwed(
        [step = steps[i]](int n) {
          CDriveAccessLock::Urgent urgent;
          return step(n);
        },
        withMessage ? std::function<void(bool)>([tell](bool) { tell(); }) : std::function<void(bool)>(), tries);
  }
  if (steps.empty()) Tell(text);
}

void CMotionDialog::OnStopUnconfirmed() { Tell(QString::fromUtf8(motiondrive::StopText(motiondrive::kLinkLost))); }

void CMotionDialog::PostRelease(std::function<bool(int)> work) {
  PostOwed(std::move(work), [this](bool confirmed) {
    if (!confirmed) OnStopUnconfirmed();
  });
}

std::function<int(const CMotionDialog::Context&, int)> CMotionDialog::LostLinkFirstStop(std::function<bool(int)> step) {
  // One flag per watch: what an earlier watch left is not this one's.
  m_lostStopSent = std::make_shared<std::atomic<int>>(kNotSent);
  return [this, step = std::move(step), sent = m_lostStopSent,
          text = QString::fromUtf8(motiondrive::StopText(motiondrive::kLinkLost))](const Context& ctx, int code) {
    // Once until StopThenTell takes it: a pass that a release cut short
    // after the stop reports nothing, and the next finds the link lost again.
    if (code != motiondrive::kLinkLost || ctx.Interrupted() || sent->load() != kNotSent) return code;
    bool told = false;
    // Only reported to the window, which runs it while it exists.
    const auto tell = [this, &ctx, &told, text] {
      if (told) return;
      told = true;
      ctx.Report([this, text] { Tell(text); });
    };
    bool confirmed = false;
    {
      RequestSentNotice notice(tell);
      CDriveAccessLock::Urgent urgent;
      confirmed = step(1);
    }
    tell();
    sent->store(confirmed ? kSentConfirmed : kSentUnconfirmed);
    return code;
  };
}

void CMotionDialog::Refuse(int id, const QString& message) {
  CJOGButton::TellAfterPress(this, [this, id, message] { CDriveWindow::Refuse(id, message); });
}

void CMotionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_initialised) return;
  m_initialised = true;
  OnInitDialog();
}

void CMotionDialog::hideEvent(QHideEvent* event) {
  // Hidden by the program (a close): what the window's completions would
  // still do is no longer asked for. A minimised window keeps them.
  if (!event->spontaneous()) ++m_shown;
  QDialog::hideEvent(event);
}

void CMotionDialog::EmergencyStop() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  const QKeySequence esc(Qt::Key_Escape);
  for (QAction* a : owner->actions())
    if (a->shortcut() == esc && a->isEnabled()) {
      a->trigger();
      return;
    }
}

bool CMotionDialog::event(QEvent* event) {
  if (event->type() == QEvent::Close) EndHolds();
  return QDialog::event(event);
}

void CMotionDialog::keyPressEvent(QKeyEvent* event) {
  const int k = event->key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
