#pragma once
// The taps every hold-to-run control is tried with, and the lines it is
// tried on: shared by the tests of the windows that have such controls.
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DriveSim.h"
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

}  // namespace taptable
