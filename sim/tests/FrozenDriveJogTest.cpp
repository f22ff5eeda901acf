// A JOG held in the serial speed JOG and position JOG windows when the drive
// freezes: it answers nothing and carries nothing out, as a drive whose
// processor stopped, and once it resumes it answers only new requests. A
// status poll of ten tries a read is on the line, as the program's. The
// window tries its stop (its request reaches the frozen drive) and
// "通信已断开" shows within about a second, at three points of the poll's
// round; the drive, resumed, stops on its own keep-alive watchdog.
#include <QAbstractButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "CDriveCommands.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "MotionDialogFixture.h"
#include "RequestLogQuery.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

class FrozenDriveJogTest : public MotionDialogFixture {
 protected:
  FrozenDriveJogTest() { m_options.watchdogMs = 2000; }
  void SetUp() override {
    MotionDialogFixture::SetUp();
    // The program's status poll: a read of ten tries, then about half a second.
    m_poll = std::thread([this] {
      while (!m_quit) {
        uint32_t state = 0;
        m_oper.ReadRegister16(0x2028, state, 10);
        for (int i = 0; i < 50 && !m_quit; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });
  }
  void TearDown() override {
    m_window.reset();
    m_quit = true;
    if (m_poll.joinable()) m_poll.join();
    MotionDialogFixture::TearDown();
  }
  // A write of reg := value reached the frozen drive after log entry `since`.
  bool TriedWhileFrozen(size_t since, uint16_t reg, uint16_t value) const {
    const auto log = m_sim.RequestLog();
    const long at = requestlog::FirstWrite(log, since, reg, value);
    return at >= 0 && log[static_cast<size_t>(at)].frozen;
  }

  std::unique_ptr<QWidget> m_window;
  std::thread m_poll;
  std::atomic<bool> m_quit{false};
};

TEST_F(FrozenDriveJogTest, AHeldJogEndsWithTheStopTriedAndTheMessageWhenTheDriveFreezes) {
  struct Window {
    const char* name;
    std::function<QWidget*()> open;  // switched on, its forward JOG held
    uint16_t stopRegister;
    uint16_t stopValue;
  };
  const Window windows[] = {
      {"speed JOG",
       [&]() -> QWidget* {
         auto* d = new CSpeedJogDlg(m_target, MotionForm::kSerial);
         m_window.reset(d);
         d->show();
         Settle(d);  // its start-up read in
         Click(d->Control(CSpeedJogDlg::IDC_SERVO));
         if (!d->ServoOn()) return nullptr;
         QTest::mousePress(d->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
         return d;
       },
       0x2000, 0x41},
      {"position JOG",
       [&]() -> QWidget* {
         auto* d = new CPositionJog(m_target, MotionForm::kSerial);
         m_window.reset(d);
         d->show();
         Settle(d);  // its start-up read in
         Click(d->Control(CPositionJog::IDC_SERVO));
         if (!d->ServoOn()) return nullptr;
         QTest::mousePress(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
         return d;
       },
       0x3008, 0},
  };
  for (const Window& win : windows)
    for (int round = 0; round < 3; ++round) {
      const std::string what = std::string(win.name) + ", round " + std::to_string(round + 1);
      SCOPED_TRACE(what);
      ClearStops();
      QWidget* w = win.open();
      ASSERT_NE(w, nullptr) << LastText().toStdString();
      const int32_t from = sim::MotionPosition(m_motion);
      ASSERT_TRUE(WaitFor([&] { return sim::MotionPosition(m_motion) != from; }, 3000)) << "the axis does not move";
      // Somewhere in the status poll's round.
      QTest::qWait(100 + 170 * round);
      ASSERT_TRUE(m_prompt.shown.empty()) << LastText().toStdString();
      const size_t since = m_sim.RequestLog().size();
      const auto cut = steady_clock::now();
      m_sim.Freeze();
      steady_clock::time_point told{};
      ASSERT_TRUE(WaitFor(
          [&] {
            if (m_prompt.shown.empty()) return false;
            told = steady_clock::now();
            return true;
          },
          15000));
      const auto ms = duration_cast<milliseconds>(told - cut).count();
      std::cout << "[ figure ] " << what << ": message after " << ms << " ms\n";
      EXPECT_EQ(LastText(), QString::fromUtf8("通信已断开"));
      EXPECT_LT(ms, 1400);
      EXPECT_TRUE(TriedWhileFrozen(since, win.stopRegister, win.stopValue)) << "the stop was not tried";
      EXPECT_EQ(m_sim.Registers().Get16(0x2002), 0);
      QTest::mouseRelease(w, Qt::LeftButton);
      m_window.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      // Resumed, the drive knows nothing of the stop it never took: its
      // watchdog stops the axis, as the keep-alive has gone.
      const int trips = sim::MotionWatchdogTrips(m_motion);
      m_sim.Resume();
      EXPECT_TRUE(WaitFor([&] { return sim::MotionWatchdogTrips(m_motion) > trips; }, 6000))
          << "the resumed drive did not stop on its watchdog";
    }
}

}  // namespace
