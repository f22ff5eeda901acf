#pragma once
// The release inside a drive freeze, as every JOG window's row of the
// freeze tables runs it: the drive frozen shortly before the hand leaves
// the button, for 1 to 3 s (the drive's watchdog 3 s). Every row ends with
// the axes still, and either the release confirmed (the window still on,
// nothing told) or the window off with its lost-link message within about a
// second of the release. Either way what the window owed reached the drive
// once it answered again: the JOG command at its stop value, and after a
// lost link the servo off; the axes stop then, not by the drive's watchdog
// later.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CDriveWindow.h"
#include "DriveSim.h"
#include "MotionSequence.h"
#include "MotionTestSupport.h"
#include "TapTable.h"
#include "TimedPrompt.h"

namespace taptable {

struct FreezeRow {
  std::string what;           // the row's name in its failures and figures
  sim::DriveSim* drive;       // the drive on the line, frozen and resumed
  TimedPrompt* prompt;        // what the window tells, and when
  QWidget* jog;               // the forward JOG button of a window switched on
  CDriveWindow* window;       // its drive side
  uint16_t firstPressWrite;   // the register the press writes first
  // The axes the window moves (the first moves while the button is held);
  // each is still at the end.
  std::vector<std::shared_ptr<sim::MotionSequence>> axes;
  uint16_t jogRegister;  // the JOG command at the drive and its stop value
  uint32_t jogStop;
  std::function<bool()> on;  // the window shows the servo on
  std::string lostText;      // the window's lost-link message
  // After the message: the owed servo-off reached the drives (the window's
  // checks, with the row's trace).
  std::function<void()> expectSwitchedOff;
  // The window's first stop after the lost link (a register and its
  // value): the message never comes before its request has left.
  std::pair<uint16_t, uint16_t> lostStop;
  // Where the servo-off writes the JOG register too (the inertia
  // estimation's word): its value there after a lost link.
  std::optional<uint32_t> jogOff = std::nullopt;
};

// From the release or click; with nothing clicked, from the first request
// the drive left unanswered (another window's try on the line then comes
// before the watch's own).
inline constexpr int kToldWithinMs = 1200;
// How much later than the message the drive may log a request that had left
// before it: the pseudo-terminal's crossing and the drive's turn to read,
// far less than a try's reply time, by which a message told for another
// request (one the link asked first) would come too soon.
inline constexpr int kLoggedAfterLeftMs = 100;

// A row's name: the window's, the line's and the freeze's.
inline std::string FreezeCase(const std::string& window, const Line& line, int freezeMs) {
  return window + ", " + line.name + ", frozen " + std::to_string(freezeMs) + " ms";
}

// One row: pressed, moving, frozen, released kFreezeLeadMs into the
// freeze, resumed after freezeMs.
inline void ReleaseInAFreeze(const FreezeRow& row, int freezeMs) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  sim::DriveSim& drive = *row.drive;
  const size_t pressed = drive.RequestLog().size();
  QTest::mousePress(row.jog, Qt::LeftButton);
  ASSERT_TRUE(WaitForWriteTo(drive, row.firstPressWrite, pressed));
  const int32_t from = sim::MotionPosition(row.axes.front());
  ASSERT_TRUE(motiontest::WaitFor([&] { return sim::MotionPosition(row.axes.front()) != from; }, 5000))
      << "the axis does not move: 0x300B " << drive.Registers().Get16(0x300B) << ", 0x3000 "
      << drive.Registers().Get16(0x3000) << ", 0x3008 " << drive.Registers().Get16(0x3008);
  drive.Freeze();
  const auto frozen = steady_clock::now();
  QTest::qWait(kFreezeLeadMs);
  QTest::mouseRelease(row.jog, Qt::LeftButton);
  const auto released = steady_clock::now();
  QTest::qWait(freezeMs - kFreezeLeadMs);
  drive.Resume();
  const auto resumed = steady_clock::now();
  // The release was tried at once, inside the freeze: at most one
  // exchange of another request (a try's reply time) before it.
  bool triedAtOnce = false;
  for (const auto& r : drive.RequestLog())
    if (r.frozen && r.function == 0x06 && r.address == row.jogRegister && !r.values.empty() &&
        r.values[0] == row.jogStop && r.time >= released && r.time < released + milliseconds(450))
      triedAtOnce = true;
  EXPECT_TRUE(triedAtOnce) << "the release was not tried within 450 ms of the hand leaving";
  // What was owed goes out once the drive answers; the window ends idle.
  CDriveWindow* window = row.window;
  EXPECT_TRUE(motiontest::WaitFor([&] { return window->DriveIdle() && !window->Commands().Queue().Owing(); }, 8000))
      << "still owing";
  QTest::qWait(std::max<int>(0, 1000 - static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - resumed).count())));
  std::vector<int32_t> at;
  for (const auto& axis : row.axes) at.push_back(sim::MotionPosition(axis));
  QTest::qWait(300);
  for (size_t i = 0; i < row.axes.size(); ++i)
    EXPECT_EQ(sim::MotionPosition(row.axes[i]), at[i]) << "axis " << i << " still moves 1 s after the drive answered again";
  const TimedPrompt& prompt = *row.prompt;
  EXPECT_EQ(drive.Registers().Get16(row.jogRegister),
            row.jogOff && !prompt.shown.empty() ? *row.jogOff : row.jogStop)
      << "the release never reached the drive";
  if (prompt.shown.empty()) {
    EXPECT_TRUE(row.on()) << "switched off without a word";
    return;
  }
  EXPECT_EQ(prompt.shown.front().text.toStdString(), row.lostText);
  EXPECT_EQ(prompt.shown.size(), 1u) << "told more than once";
  const auto ms = duration_cast<milliseconds>(prompt.at.front() - released).count();
  std::cout << "[ figure ] " << row.what << ": told " << ms << " ms after the release ("
            << duration_cast<milliseconds>(released - frozen).count() << " ms into the freeze)\n";
  EXPECT_LT(ms, kToldWithinMs) << "the lost link was told late";
  bool stopLeft = false;
  for (const auto& r : drive.RequestLog())
    stopLeft = stopLeft || (r.function == 0x06 && r.address == row.lostStop.first && !r.values.empty() &&
                            r.values[0] == row.lostStop.second && r.time > released &&
                            r.time < prompt.at.front() + milliseconds(kLoggedAfterLeftMs));
  EXPECT_TRUE(stopLeft) << "told before the stop's request had left";
  EXPECT_FALSE(row.on()) << "told, yet shown on";
  if (row.jogOff) {
    // The servo off stands for the release still owed: once the drive has
    // taken it, no release follows to take its word back.
    bool off = false;
    for (const auto& r : drive.RequestLog()) {
      if (r.frozen || r.function != 0x06 || r.address != row.jogRegister || r.values.empty() || r.time < released)
        continue;
      EXPECT_FALSE(off && r.values[0] == row.jogStop) << "a release went out after the servo off";
      off = off || r.values[0] == *row.jogOff;
    }
    EXPECT_TRUE(off) << "the servo off never reached the drive";
  }
  row.expectSwitchedOff();
}

// A stop control (a servo-off, a tuning stop) clicked inside a freeze, the
// same way: the drive frozen, the control clicked kFreezeLeadMs into the
// freeze, the drive resumed after freezeMs. What the stop writes is at the
// drive once it answers again. The stop ends confirmed, or with the
// window's lost-link message once, within about a second of the click:
// a window still silent then, the drive still frozen, has carried on as
// if the stop had gone out.
// With no control, nothing is clicked: the window's watch must find the
// link lost, and the second runs from the first request the drive left
// unanswered; what the window stops with is at the drive once told, and a
// freeze too short for the watch may pass unnoticed.
// True when the window told the lost link.
struct StopRow {
  std::string what;
  sim::DriveSim* drive;
  TimedPrompt* prompt;
  QWidget* control;
  CDriveWindow* window;
  std::vector<std::pair<uint16_t, uint16_t>> atDrive;  // registers and their stop values
  std::string lostText;
  // With nothing clicked: the bound from the first unanswered request.
  int watchWithinMs = kToldWithinMs;
  // Where the freeze starts: empty, at once; otherwise this arms it and
  // returns once the drive froze (on the request it was armed for).
  std::function<void()> freeze = {};
};

inline bool StopInAFreeze(const StopRow& row, int freezeMs) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  sim::DriveSim& drive = *row.drive;
  const TimedPrompt& prompt = *row.prompt;
  const size_t before = drive.RequestLog().size();
  if (row.freeze) row.freeze();
  else drive.Freeze();
  auto from = steady_clock::now();
  if (row.control) {
    QTest::qWait(kFreezeLeadMs);
    QTest::mouseClick(row.control, Qt::LeftButton);
    from = steady_clock::now();
    QTest::qWait(freezeMs - kFreezeLeadMs);
  } else {
    QTest::qWait(freezeMs);
  }
  drive.Resume();
  const auto resumed = steady_clock::now();
  CDriveWindow* window = row.window;
  const auto settle = [&] {
    EXPECT_TRUE(motiontest::WaitFor([&] { return window->DriveIdle() && !window->Commands().Queue().Owing(); }, 8000))
        << "still owing";
    QTest::qWait(300);
  };
  settle();
  // A watch that found the link lost as the drive came back tells just
  // after; its switch-off then follows.
  if (!row.control && prompt.shown.empty() && motiontest::WaitFor([&] { return !prompt.shown.empty(); }, 1500))
    settle();
  if (!row.control) {
    from = resumed;
    const auto log = drive.RequestLog();
    for (size_t i = before; i < log.size(); ++i)
      if (log[i].frozen) {
        from = log[i].time;
        break;
      }
  }
  const bool told = !prompt.shown.empty();
  if (row.control || told) {
    for (const auto& [reg, value] : row.atDrive)
      EXPECT_EQ(drive.Registers().Get16(reg), value) << "register 0x" << std::hex << reg << std::dec
                                                     << " not at its stop value once the drive answered";
  }
  const int bound = row.control ? kToldWithinMs : row.watchWithinMs;
  const auto within = from + milliseconds(bound);
  if (!told) {
    EXPECT_LT(resumed, within) << "no word while the drive stayed frozen";
    return false;
  }
  EXPECT_EQ(prompt.shown.front().text.toStdString(), row.lostText);
  EXPECT_EQ(prompt.shown.size(), 1u) << "told more than once";
  const auto ms = duration_cast<milliseconds>(prompt.at.front() - from).count();
  std::cout << "[ figure ] " << row.what << ": told " << ms
            << (row.control ? " ms after the click\n" : " ms after the first unanswered request\n");
  EXPECT_LT(ms, bound) << "the lost link was told late";
  return true;
}

// A homing's stop (停止回零) clicked inside a freeze while the axis homes,
// as StopInAFreeze with the homing command 0x302E := 0 at the drive; the
// control is the window's homing button, the window switched on and not
// homing yet. The homing is made long, so that only the stop ends it: the
// axis still once the drive answered again, and from then on no keep-alive
// mode nor homing start of the window before the owed stop. True when the
// window told the lost link (the caller checks its servo-off).
// A homing made long (only a stop ends it) started by a click on start,
// the window's homing button: true once the drive homes and the axis moves.
inline bool StartLongHoming(sim::DriveSim& drive, QWidget* start, const std::shared_ptr<sim::MotionSequence>& axis) {
  sim::SetHomingMs(axis, 60000);
  sim::SetMotionPosition(axis, 3000000);
  QTest::mouseClick(start, Qt::LeftButton);
  const int32_t from = sim::MotionPosition(axis);
  return motiontest::WaitFor(
      [&] { return drive.Registers().Get16(0x302E) == 1 && sim::MotionPosition(axis) != from; }, 5000);
}

inline bool HomingStopInAFreeze(const StopRow& row, const std::shared_ptr<sim::MotionSequence>& axis, int freezeMs) {
  sim::DriveSim& drive = *row.drive;
  EXPECT_TRUE(StartLongHoming(drive, row.control, axis)) << "the homing does not run";
  const size_t before = drive.RequestLog().size();
  StopRow stop = row;
  stop.atDrive.insert(stop.atDrive.begin(), {0x302E, 0});
  StopInAFreeze(stop, freezeMs);
  const int32_t at = sim::MotionPosition(axis);
  QTest::qWait(300);
  EXPECT_EQ(sim::MotionPosition(axis), at) << "the axis still homes";
  const auto log = drive.RequestLog();
  bool frozen = false, stopped = false;
  for (size_t i = before; i < log.size() && !stopped; ++i) {
    const auto& r = log[i];
    frozen = frozen || r.frozen;  // from the drive's answer again on
    if (!frozen || r.frozen || r.function != 0x06 || r.values.empty()) continue;
    stopped = r.address == 0x302E && r.values[0] == 0;
    EXPECT_FALSE(r.address == 0x302E && r.values[0] == 1) << "the homing started again";
    EXPECT_FALSE(r.address == 0x3000 && r.values[0] != 40) << "mode " << r.values[0] << " written before the owed stop";
  }
  EXPECT_TRUE(stopped) << "the owed homing stop never reached the drive";
  return !row.prompt->shown.empty();
}

// Nothing clicked while the window is on and axis moves (StopInAFreeze
// with no control): once told, the axis is still too. True when told.
inline bool FreezeWhileOn(const StopRow& row, const std::shared_ptr<sim::MotionSequence>& axis, int freezeMs) {
  StopRow watch = row;
  watch.control = nullptr;
  if (!StopInAFreeze(watch, freezeMs)) return false;
  const int32_t at = sim::MotionPosition(axis);
  QTest::qWait(300);
  EXPECT_EQ(sim::MotionPosition(axis), at) << "the axis still moves once the drive answered";
  return true;
}

}  // namespace taptable
