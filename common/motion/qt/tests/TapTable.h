#pragma once
// The taps every hold-to-run control is tried with, and the lines it is
// tried on: shared by the tests of the windows that have such controls.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CJOGButton.h"
#include "CPrompt.h"
#include "DriveSim.h"
#include "HandMouse.h"
#include "MotionSequence.h"
#include "MotionTestSupport.h"

namespace taptable {

struct Line {
  const char* name;
  int baud;
  int replyDelayMs;
};
inline const Line kLines[] = {{"9600 baud, paced", 9600, 0},
                              {"57600 baud, paced", 57600, 0},
                              {"57600 baud, paced, replies 60 ms late", 57600, 60}};
// The lines of a window whose port stays at 57,600 baud.
inline const Line kFastLines[] = {kLines[1], kLines[2]};

// The freeze rows: the drive frozen (no answers, requests lost) this long
// before the hand leaves the button, for each of kFreezesMs, on a slow and
// a fast line (the drive's watchdog 3 s).
inline constexpr int kFreezeLeadMs = 200;
inline constexpr int kFreezesMs[] = {1000, 2100, 3000};
inline const Line kFreezeLines[] = {kLines[0], kLines[1]};

// A tap: held for holdMs; or (-1) released as soon as the press's first
// write has reached the drive, while the rest of its writes are in flight.
inline constexpr int kInFlight = -1;
inline constexpr int kTaps[] = {0, 5, 20, 40, 80, 150, kInFlight};

// The drive paces its replies to the line time and answers as late as the
// line says (the port's own rate is the caller's).
inline void PaceLike(sim::DriveSim& drive, const Line& line) {
  drive.SetLinePacing(true);
  drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(line.replyDelayMs));
  drive.ClearRequestLog();
}

// Waits until a write to reg has reached the drive after the first `since` requests.
inline bool WaitForWriteTo(const sim::DriveSim& drive, uint16_t reg, size_t since) {
  return motiontest::WaitFor(
      [&] {
        const auto log = drive.RequestLog();
        for (size_t i = since; i < log.size(); ++i)
          if ((log[i].function == 0x06 || log[i].function == 0x10) && log[i].address == reg) return true;
        return false;
      },
      3000);
}

// Presses the button and lets it go as the tap says; firstWrite is the
// register the press writes first.
inline void Tap(const sim::DriveSim& drive, QWidget* button, int holdMs, uint16_t firstWrite) {
  const size_t before = drive.RequestLog().size();
  QTest::mousePress(button, Qt::LeftButton);
  if (holdMs == kInFlight) EXPECT_TRUE(WaitForWriteTo(drive, firstWrite, before));
  else if (holdMs > 0) QTest::qWait(holdMs);
  QTest::mouseRelease(button, Qt::LeftButton);
}

// The window's commands done (idle), the register its stop writes back at
// its stop value, then the simulated axis watched for a while. The
// registers are the drive's own or those of a drive behind it (a gantry's
// slave).
inline void ExpectStopped(const sim::RegisterMap& registers, const std::shared_ptr<sim::MotionSequence>& motion,
                          const std::function<bool()>& idle, uint16_t reg, uint32_t stopValue,
                          const std::string& what) {
  ASSERT_TRUE(motiontest::WaitFor(idle)) << what;
  EXPECT_EQ(registers.Get16(reg), stopValue) << what;
  const int32_t at = sim::MotionPosition(motion);
  QTest::qWait(150);
  EXPECT_EQ(sim::MotionPosition(motion), at) << what << ": the axis moved after the release";
}
inline void ExpectStopped(sim::DriveSim& drive, const std::shared_ptr<sim::MotionSequence>& motion,
                          const std::function<bool()>& idle, uint16_t reg, uint32_t stopValue,
                          const std::string& what) {
  ExpectStopped(drive.Registers(), motion, idle, reg, stopValue, what);
}

inline std::string Case(const Line& line, int tap) {
  return std::string(line.name) + ", " +
         (tap == kInFlight ? std::string("released in flight") : "tap of " + std::to_string(tap) + " ms");
}

// ---------------------------------------------------------------- holds
// What ends a hold besides the hand letting go where it pressed, and the
// presses that must start nothing, tried on every JOG control.

enum class Hold { kModalBox, kDeactivated, kHidden, kDisabled, kLatePress };
struct HoldCase {
  Hold how;
  const char* name;
};
inline const HoldCase kHoldCases[] = {
    {Hold::kModalBox, "a modal box of another window, released under it"},
    {Hold::kDeactivated, "another window activated"},
    {Hold::kHidden, "the window hidden"},
    {Hold::kDisabled, "the window disabled"},
    {Hold::kLatePress, "a press delivered after the mouse button is up"},
};

// A JOG control of a window switched on: where its press's writes are seen
// and how the window is found stopped (the window's commands done, the
// register its stop writes back at its stop value, the axis still).
struct HoldTarget {
  QWidget* button = nullptr;
  std::function<size_t()> mark;                  // a mark in the drive's log of writes
  std::function<bool(size_t since)> pressWritten;  // the press's first write seen since the mark
  std::function<void(const std::string& what)> expectStopped;
};

// The serial drive's form: the press writes firstWrite first.
inline HoldTarget SerialHold(const sim::DriveSim& drive, QWidget* button, uint16_t firstWrite,
                             std::function<void(const std::string&)> expectStopped) {
  HoldTarget t;
  t.button = button;
  t.mark = [&drive] { return drive.RequestLog().size(); };
  t.pressWritten = [&drive, firstWrite](size_t since) {
    const auto log = drive.RequestLog();
    for (size_t i = since; i < log.size(); ++i)
      if ((log[i].function == 0x06 || log[i].function == 0x10) && log[i].address == firstWrite) return true;
    return false;
  };
  t.expectStopped = std::move(expectStopped);
  return t;
}

// The window of w active (as the program sees it: focus goes to its widgets).
inline bool ActivateWindowOf(QWidget* w) {
  QWidget* top = w->window();
  if (top->isActiveWindow()) return true;
  // A window hidden and shown again may still be the window system's
  // active one while the program has none: another window goes first.
  QWidget flip;
  flip.resize(40, 20);
  flip.show();
  flip.activateWindow();
  motiontest::WaitFor([&] { return flip.isActiveWindow(); }, 2000);
  top->activateWindow();
  return motiontest::WaitFor([top] { return top->isActiveWindow(); }, 3000);
}

// The button has told its release (or never told a press).
inline bool Released(QWidget* button) {
  auto* jog = qobject_cast<CJOGButton*>(button);
  return motiontest::WaitFor([jog] { return !jog || !jog->Held(); }, 3000);
}

// Each hold of kHoldCases on the control: pressed by hand, the press's
// writes seen, then the hold ended as the case says while the hand still
// holds the button; the window ends stopped, the hand lets go, the window
// is as it was.
inline void EndEachHold(const HoldTarget& t, const std::string& where) {
  QWidget* window = t.button->window();
  QWidget other;  // another window of the program
  other.resize(200, 100);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  for (const HoldCase& c : kHoldCases) {
    const std::string what = where + ", " + c.name;
    ASSERT_TRUE(ActivateWindowOf(t.button)) << what;
    ASSERT_TRUE(t.button->isEnabled()) << what;
    const size_t since = t.mark();
    if (c.how == Hold::kLatePress) {
      ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton) << what;
      const QPointF at = t.button->rect().center();
      QMouseEvent press(QEvent::MouseButtonPress, at, t.button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
      QApplication::sendEvent(t.button, &press);
      QTest::qWait(100);  // time for a press posted by mistake to be written
      EXPECT_FALSE(t.pressWritten(since)) << what << ": the late press jogged";
      t.expectStopped(what);
      continue;
    }
    twtest::HandPress(t.button);
    EXPECT_TRUE(motiontest::WaitFor([&] { return t.pressWritten(since); }, 3000)) << what << ": the press wrote nothing";
    QMessageBox box(QMessageBox::Information, QString(), QString::fromUtf8("回零完成"), QMessageBox::Ok, &other);
    switch (c.how) {
      case Hold::kModalBox:
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        twtest::HandRelease(t.button);  // the window is blocked: it never sees this
        EXPECT_TRUE(Released(t.button)) << what;
        t.expectStopped(what + " (the box still open)");
        box.hide();
        t.expectStopped(what + ", the box closed");
        break;
      case Hold::kDeactivated:
        other.activateWindow();
        EXPECT_TRUE(motiontest::WaitFor([&] { return other.isActiveWindow(); }, 3000)) << what;
        EXPECT_TRUE(Released(t.button)) << what;
        t.expectStopped(what);
        twtest::HandRelease(t.button);
        break;
      case Hold::kHidden:
        window->hide();
        EXPECT_TRUE(Released(t.button)) << what;
        t.expectStopped(what);
        twtest::HandRelease(t.button);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << what;
        break;
      case Hold::kDisabled:
        window->setEnabled(false);
        EXPECT_TRUE(Released(t.button)) << what;
        t.expectStopped(what);
        twtest::HandRelease(t.button);
        window->setEnabled(true);
        break;
      case Hold::kLatePress:
        break;
    }
  }
}

// Shows real modal boxes (the window under them blocked) and notes their
// texts; while one is open the hand lets go of the JOG button, then the box
// is closed. The prompt in place before is back when it goes.
class ModalPrompt : public CPrompt {
 public:
  explicit ModalPrompt(QWidget* jog) : m_jog(jog), m_previous(CPrompt::Instance()) { CPrompt::SetInstance(this); }
  ~ModalPrompt() override { CPrompt::SetInstance(m_previous); }
  int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon) override {
    shown.push_back(text);
    QTimer::singleShot(20, m_jog, [jog = m_jog] {
      if (QGuiApplication::mouseButtons() & Qt::LeftButton) twtest::HandRelease(jog);
      QTimer::singleShot(20, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
      });
    });
    return CPrompt::Show(owner, text, caption, buttons, icon);
  }
  std::vector<QString> shown;

 private:
  QWidget* m_jog;
  CPrompt* m_previous;
};

// The press while an edit of the window holds a text that is not a number:
// each edit the user can type into while the control is enabled, in turn,
// given such a text with the focus in it, then the control pressed by
// hand (the focus moves to it first) and let go. An edit whose check opens
// a box on losing the focus must not let that box come between the press
// and its delivery: the press starts nothing, the box follows, the typed
// text stays. Either way the window ends stopped. Prints which edits check.
inline void PressWhileEachEditHoldsABadNumber(const HoldTarget& t, const std::string& where) {
  QWidget* window = t.button->window();
  std::string checked;
  int edits = 0;
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || !e->isEnabled() || e->isReadOnly()) continue;
    ++edits;
    const std::string what = where + ", edit " + e->objectName().toStdString() + " holding 1x";
    const QString was = e->text();
    ASSERT_TRUE(ActivateWindowOf(e)) << what;
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "1x");
    ModalPrompt prompt(t.button);
    const size_t since = t.mark();
    twtest::HandPress(t.button);
    QTest::qWait(100);
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) twtest::HandRelease(t.button);
    EXPECT_TRUE(Released(t.button)) << what;
    t.expectStopped(what);
    if (!prompt.shown.empty()) {
      checked += " " + e->objectName().toStdString() + " (" + prompt.shown.front().toStdString() + ")";
      EXPECT_FALSE(t.pressWritten(since)) << what << ": a press whose edit's check failed jogged";
      EXPECT_EQ(e->text(), QString("1x")) << what << ": the typed text is gone";
    }
    e->setText(was);
  }
  std::cout << "[ figure ] " << where << ": " << edits << " edits open while it jogs; checked as they lose the focus:"
            << (checked.empty() ? " none" : checked) << "\n";
}

}  // namespace taptable
