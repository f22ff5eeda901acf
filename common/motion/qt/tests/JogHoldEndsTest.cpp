// The holds the window or the program ends, not the hand: a modal box of
// another window, another window activated, the window hidden or disabled;
// a press that comes after the hand let go; a press while an edit holds a
// text that is not a number. Every JOG control of the serial motion and
// precision windows ends stopped, on each line of the taps table. And the
// program ended by a signal while a JOG is held (a child process).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <poll.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "CJOGButton.h"
#include "CPositionJog.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CSpeedJogDlg.h"
#include "EndOnSignals.h"
#include "HoldToRunFixture.h"
#include "SerialDriveLink.h"
#include "TapTable.h"

namespace {

// The child's side: set in its environment, the port of the parent's drive.
constexpr const char* kChildPort = "TW_JOG_CHILD_PTY";

using taptable::kLines;
using taptable::Line;

class JogHoldEndsTest : public HoldToRunTest {
 protected:
  // The rows of the control on the line: the holds ended by the window or
  // the program, the late press, the press with an edit holding a bad number.
  static void Rows(const taptable::HoldTarget& hold, const std::string& where) {
    taptable::EndEachHold(hold, where);
    taptable::PressWhileEachEditHoldsABadNumber(hold, where);
  }
};

TEST_F(JogHoldEndsTest, SpeedJog) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto* dlg = new CSpeedJogDlg(m_target, MotionForm::kSerial);
    m_window.reset(dlg);
    dlg->show();
    Settle(dlg);
    Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << line.name << " " << LastText().toStdString();
    for (int id : {CSpeedJogDlg::IDC_FORWARD, CSpeedJogDlg::IDC_REVERSE})
      Rows(taptable::SerialHold(m_sim, dlg->Control(id), 0x1406,
                                [&](const std::string& what) { ExpectStopped(dlg, 0x1406, 0, what); }),
           std::string("speed JOG ") + (id == CSpeedJogDlg::IDC_FORWARD ? "forward, " : "reverse, ") + line.name);
    EXPECT_TRUE(dlg->ServoOn()) << line.name;
    Close(dlg);
  }
}

TEST_F(JogHoldEndsTest, PositionJog) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto* dlg = new CPositionJog(m_target, MotionForm::kSerial);
    m_window.reset(dlg);
    dlg->show();
    Settle(dlg);
    Click(dlg->Control(CPositionJog::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << line.name << " " << LastText().toStdString();
    for (int id : {CPositionJog::IDC_JOG_FORWARD, CPositionJog::IDC_JOG_REVERSE})
      Rows(taptable::SerialHold(m_sim, dlg->Control(id), id == CPositionJog::IDC_JOG_FORWARD ? 0x301D : 0x300C,
                                [&](const std::string& what) { ExpectStopped(dlg, 0x300B, 0, what); }),
           std::string("position JOG ") + (id == CPositionJog::IDC_JOG_FORWARD ? "forward, " : "reverse, ") +
               line.name);
    EXPECT_TRUE(dlg->ServoOn()) << line.name;
    Close(dlg);
  }
}

TEST_F(JogHoldEndsTest, PrecisionPage) {
  precision::SerialDriveLink link(&m_oper);
  // The window goes before the link it drives, also when a check fails.
  const std::shared_ptr<void> closing(nullptr, [this](void*) {
    m_window.reset();
    CDriveCommands::DrainReleased(5000);
  });
  m_sim.Registers().Set16(0x0031, 1000);  // linear: 1000 counts per mm
  for (const Line& line : kLines) {
    UseLine(line);
    CPrecisionMeasureDlg* page = OpenPrecisionPageSwitchedOn(link, line.name);
    ASSERT_NE(page, nullptr);
    for (const char* name : {"c6716", "c6715"})
      Rows(taptable::SerialHold(m_sim, page->findChild<CJOGButton*>(name), 0x301D,
                                [&](const std::string& what) { ExpectStopped(page, 0x300B, 0, what); }),
           std::string("precision page ") + (name == std::string("c6716") ? "forward, " : "reverse, ") + line.name);
    EXPECT_TRUE(page->ServoIsOn()) << line.name;
    m_window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  }
}

// The program's side in a child process (run by the test below; nothing
// to do otherwise): a position JOG on the parent's simulated drive,
// switched on and its forward JOG held; the program ends on a signal as it
// would.
TEST_F(JogHoldEndsTest, ChildHoldingAJog) {
  const char* pty = std::getenv(kChildPort);
  if (!pty) return;
  ClosePort(&m_oper);
  constexpr int kParentPort = 394;
  CPortTable::SetAlias(kParentPort, pty);
  ASSERT_EQ(1, OpenComPort(kParentPort, &m_master, 57600, 0, 2));
  EndOnSignals(CloseWindowsAndQuit);
  auto* dlg = new CPositionJog(m_target, MotionForm::kSerial);
  dlg->show();
  Settle(dlg);
  Click(dlg->Control(CPositionJog::IDC_SERVO));
  ASSERT_TRUE(dlg->ServoOn()) << LastText().toStdString();
  QTest::mousePress(dlg->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
  std::printf("held\n");
  std::fflush(stdout);
  QApplication::exec();
  // As the programs' main: the windows go, their close writes go out, bounded.
  delete dlg;
  CDriveCommands::DrainReleased(3000);
  std::printf("ended\n");
  std::fflush(stdout);
  ClosePort(&m_oper);
  std::_Exit(0);
}

// SIGTERM, SIGINT and SIGHUP to a program holding a JOG: it ends as on its
// close button, the release reaching the drive before the program is gone;
// the axis stops then, not on the drive's watchdog seconds later.
TEST_F(JogHoldEndsTest, ASignalWithAJogHeldSendsTheReleaseBeforeTheProgramEnds) {
  ClosePort(&m_oper);  // the child has the drive's line to itself
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string what = std::string("signal ") + std::to_string(sig);
    SCOPED_TRACE(what);
    ClearStops();
    m_sim.Registers().Set16(0x300B, 0);
    m_sim.ClearRequestLog();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      setenv(kChildPort, m_sim.SlavePath().c_str(), 1);
      execl("/proc/self/exe", "jog_hold_ends_child", "--gtest_filter=JogHoldEndsTest.ChildHoldingAJog", nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string line;
    const auto readLine = [&](int ms) {
      line.clear();
      char c = 0;
      for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, ms) <= 0 || read(out[0], &c, 1) != 1) return false;
        if (c == '\n') return true;
        line += c;
      }
    };
    // Lines of gtest's own come first.
    bool held = false;
    while (!held && readLine(20000)) held = line == "held";
    if (!held) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(out[0]);
      FAIL() << "the child did not hold its JOG";
    }
    EXPECT_TRUE(WaitFor([&] { return m_sim.Registers().Get16(0x300B) == 1; }, 3000)) << "the press did not reach the drive";
    const int32_t from = sim::MotionPosition(m_motion);
    EXPECT_TRUE(WaitFor([&] { return sim::MotionPosition(m_motion) != from; }, 3000)) << "the axis does not move";
    const int trips = sim::MotionWatchdogTrips(m_motion);
    const size_t before = m_sim.RequestLog().size();
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, sig);
    bool ended = false;
    while (!ended && readLine(5000)) ended = line == "ended";
    int status = 0;
    const bool gone = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000);
    if (!gone) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(out[0]);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    std::cout << "[ figure ] " << what << ": the program ended " << ms << " ms after the signal\n";
    EXPECT_TRUE(ended && gone) << "the program did not end the way a close does";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const auto log = m_sim.RequestLog();
    EXPECT_GE(requestlog::FirstWrite(log, before, 0x300B, 0), 0) << "the release never reached the drive";
    EXPECT_GE(requestlog::FirstWrite(log, before, 0x3008, 0), 0) << "the close writes never reached the drive";
    EXPECT_EQ(m_sim.Registers().Get16(0x300B), 0);
    const int32_t at = sim::MotionPosition(m_motion);
    QTest::qWait(300);
    EXPECT_EQ(sim::MotionPosition(m_motion), at) << "the axis moves after the program ended";
    EXPECT_EQ(sim::MotionWatchdogTrips(m_motion), trips) << "stopped by the watchdog, not by the program";
  }
}

}  // namespace
