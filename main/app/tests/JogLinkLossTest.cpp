// A JOG held in the program's position JOG and speed JOG windows, the
// program's status poll on the line (its reads of ten tries each), when the
// drive falls silent or freezes, at three points of the poll's round: the
// stop is tried and "通信已断开" shows within about a second, not after the
// poll's tries (the position JOG's other two servo-off writes are still
// tried after the message).
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>

#include "AppCommands.h"
#include "AppMotionDriveTest.h"
#include "AppTestSupport.h"
#include "CDriveCommands.h"
#include "CJOGButton.h"
#include "CMainFrame.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "MotionSequence.h"
#include "TimedPrompt.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

class JogLinkLossTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 263;
  int Port() const override { return kPort; }
  // The window of the frame's command, shown.
  template <class T>
  T* Open(int command) {
    EXPECT_TRUE(frame->ExecuteCommand(command));
    for (T* d : frame->findChildren<T*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // Requests that reached the drive after `since` writing reg := value.
  bool WriteArrived(size_t since, uint16_t reg, uint16_t value) const {
    return requestlog::FirstWrite(drive.RequestLog(), since, reg, value) >= 0;
  }

  TimedPrompt prompt;
};

TEST_F(JogLinkLossTest, AHeldJogEndsWithTheMessageWithinASecondWhenTheDriveStopsAnswering) {
  struct Outage {
    const char* name;
    std::function<void()> start, end;
    bool seesRequests;  // the stop's request reaches the drive meanwhile
  };
  const Outage outages[] = {
      {"the drive silent", [&] { drive.GetFaults().DropReplies(); }, [&] { drive.GetFaults().Clear(); }, true},
      // It answers nothing and carries nothing out; resumed, it knows nothing
      // of the stop and goes on until its keep-alive watchdog stops the axis.
      {"the drive frozen", [&] { drive.Freeze(); },
       [&] {
         drive.Resume();
         EXPECT_TRUE(WaitFor([&] {
           const int32_t at = sim::MotionPosition(motion);
           QTest::qWait(700);
           return sim::MotionPosition(motion) == at;
         }, 10000)) << "the resumed drive moves on";
       },
       true},
  };
  struct Window {
    const char* name;
    std::function<QWidget*()> open;  // switched on, its forward JOG held
    uint16_t stopRegister;
    uint16_t stopValue;
  };
  const Window windows[] = {
      {"position JOG",
       [&]() -> QWidget* {
         auto* d = Open<CPositionJog>(cmd::kPositionJog);
         if (!d || !WaitFor([&] { return d->DriveIdle(); }, 5000)) return nullptr;  // its start-up read in
         d->ControlAs<QAbstractButton>(CPositionJog::IDC_SERVO)->click();
         if (!WaitFor([&] { return d->ServoOn(); }, 5000)) return nullptr;
         QTest::mousePress(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
         return d;
       },
       0x3008, 0},
      {"speed JOG",
       [&]() -> QWidget* {
         auto* d = Open<CSpeedJogDlg>(cmd::kSpeedJog);
         if (!d || !WaitFor([&] { return d->DriveIdle(); }, 5000)) return nullptr;  // its start-up read in
         d->ControlAs<QAbstractButton>(CSpeedJogDlg::IDC_SERVO)->click();
         if (!WaitFor([&] { return d->ServoOn(); }, 5000)) return nullptr;
         QTest::mousePress(d->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
         return d;
       },
       0x2000, 0x41},
  };
  for (const Outage& outage : outages)
    for (const Window& win : windows)
      for (int round = 0; round < 3; ++round) {
        const std::string what = std::string(win.name) + ", " + outage.name + ", round " + std::to_string(round + 1);
        SCOPED_TRACE(what);
        ASSERT_TRUE(WaitFor([&] { return frame->PaneText(0).startsWith("MCU: ") && frame->PaneText(0) != "MCU: --"; },
                            10000))
            << "not connected";
        prompt.shown.clear();
        prompt.at.clear();
        QWidget* w = win.open();
        ASSERT_NE(w, nullptr) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
        const int32_t from = sim::MotionPosition(motion);
        ASSERT_TRUE(WaitFor([&] { return sim::MotionPosition(motion) != from; }, 3000)) << "the axis does not move";
        // Somewhere in the status poll's round.
        QTest::qWait(100 + 170 * round);
        ASSERT_TRUE(prompt.shown.empty()) << prompt.shown.back().text.toStdString();
        const size_t since = drive.RequestLog().size();
        const auto cut = steady_clock::now();
        outage.start();
        ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 15000));
        const auto ms = duration_cast<milliseconds>(prompt.at.front() - cut).count();
        std::cout << "[ figure ] " << what << ": message after " << ms << " ms\n";
        EXPECT_EQ(prompt.shown.front().text, QString::fromUtf8("通信已断开"));
        EXPECT_LT(ms, 1400);
        // The stop's other writes may still be tried after the message.
        if (outage.seesRequests)
          EXPECT_TRUE(WaitFor([&] { return WriteArrived(since, win.stopRegister, win.stopValue); }, 3000))
              << "the stop was not tried";
        QTest::mouseRelease(w, Qt::LeftButton);
        w->close();
        outage.end();
        ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      }
}

}  // namespace
