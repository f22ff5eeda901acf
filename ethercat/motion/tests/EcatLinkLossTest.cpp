// The motion windows on a simulated slave while the link goes: the cable
// pulled, the adapter's link down, the slave gone from the segment, the
// slave's application silent. The
// program's status poll runs as the main frame runs it; the windows see the
// link drop through it or through their own failed reads. Whatever the
// outage, the window tries its stop first, then tells the user within about
// a second, and shows itself stopped; a slave that comes back is found
// stopped. A held JOG's message follows its first stop as soon as that has
// been sent, also to a slave on the segment that answers nothing; the
// homing and task windows' follows the first stop write, which, after the
// look that found the slave silent, fails at once and stays owed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <csignal>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CECATMaster.h"
#include "CEcatStationDrive.h"
#include "CJOGButton.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "EcTestSupport.h"
#include "EcatMotion.h"
#include "EcatSimProgram.h"
#include "EcatStatusPoll.h"
#include "EcatWindowFixture.h"
#include "MotionSequence.h"
#include "MotionTestSupport.h"
#include "TaskSequence.h"
#include "TimedPrompt.h"
#include "WriteNotingDrive.h"

namespace {

using namespace std::chrono;
using ectest::WaitFor;

QString U(const char* s) { return QString::fromUtf8(s); }

// How soon the message follows the outage. Where no frame comes back or the
// slave is gone, the link is found lost at once. A slave on the segment that
// answers nothing costs the transfer that finds it silent a reply time-out;
// a held JOG's stop then goes out from the look that found it, ahead of the
// status poll, and its message follows as soon as the stop has been sent:
// about 0.7-0.8 s. The status poll gives way meanwhile: its own read of
// the silent slave does not get the line between that time-out and the
// stop. A hung slave leaves that first request in its mailbox: the stop
// then fails at once instead of waiting out a second time-out for room.
// The homing and task windows' watch finds the slave silent after one reply
// time-out (its look at the slave, or a keep-alive write on the line at the
// outage); what follows in the same pass and the stop the window then posts
// are not sent to a slave that has just been silent, so their message
// follows at once: one time-out, the pass's rest and the window's turn.
constexpr long kLinkFoundLostMs = 1200;
constexpr long kJogSlaveSilentMs = ecat::CECATMaster::kSdoTimeoutUs / 1000 + 350;
constexpr long kSlaveSilentMs = ecat::CECATMaster::kSdoTimeoutUs / 1000 + 450;

class EcatLinkLossTest : public ectest::WindowFixture {
 protected:
  explicit EcatLinkLossTest(int slaves = 1) : slaves(slaves) {}
  void SetUp() override {
    regs = StartReadySlave(slaves);
    if (!regs) return;
    for (uint16_t reg : {0x303F, 0x0500})
      if (!regs->IsDefined(reg)) regs->Define(reg, reg == 0x303F ? 32 : 16, 0);
    regs->Set16(0x2004, 0);
    sim::MotionOptions o;
    o.homingMs = 20000;  // still homing when the link goes
    o.watchdogMs = 1500;
    motion = sim::InstallMotionSequence(*regs, o);
    sim::TaskOptions t;
    t.segmentMs = 20000;
    t.watchdogMs = 1500;
    task = sim::InstallTaskSequence(*regs, t);
    OpenLogged(*regs);
    sys.m_nLastDriveState = 0;
    // The main frame's status thread: a pass, then about half a second.
    poller = std::thread([this] {
      while (!quit) {
        poll.PollDeviceStatus();
        for (int i = 0; i < 51 && !quit; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });
    ASSERT_TRUE(WaitFor([&] { return sys.m_bConnected == 1 && sys.m_nLastDriveState == 1; }));
  }
  void TearDown() override {
    window.reset();
    quit = true;
    if (poller.joinable()) poller.join();
    WindowFixture::TearDown();
  }
  ectest::WriteList WritesSince(size_t from) {
    std::lock_guard<std::mutex> g(lock);
    return ectest::WriteList(writes.begin() + static_cast<long>(std::min(from, writes.size())), writes.end());
  }
  // The stop steps of the motion windows: the JOG and move commands at
  // stop, the servo off, the commissioning mode left.
  static bool IsStopWrite(uint16_t reg, uint32_t value) {
    static const std::pair<uint16_t, uint32_t> stops[] = {{0x300B, 0}, {0x3017, 0}, {0x301D, 1}, {0x3008, 0},
                                                          {0x3000, 40}, {0x2000, 0x41}, {0x1406, 0}, {0x302E, 0},
                                                          {0x302F, 0}};
    for (const auto& s : stops)
      if (s.first == reg && s.second == value) return true;
    return false;
  }
  std::string LastText() const { return prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString(); }

  const int slaves;
  sim::RegisterMap* regs = nullptr;
  std::shared_ptr<sim::MotionSequence> motion;
  std::shared_ptr<sim::TaskSequence> task;
  ecat::EcatStatusPoll poll{sys};
  std::thread poller;
  std::atomic<bool> quit{false};
  TimedPrompt prompt;
  // The windows' drive accesses, kept until the fixture goes (after the
  // close writes of the windows have been drained).
  std::vector<std::unique_ptr<WriteNotingDrive>> notings;
  std::unique_ptr<QWidget> window;
};

TEST_F(EcatLinkLossTest, TheStopIsTriedFirstAndTheMessageFollowsWithinASecond) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Outage {
    const char* name;
    std::function<void(bool)> set;
    long messageMs;  // the message within this of the outage
    bool silent;     // the slave on the segment, answering nothing
  };
  const std::vector<Outage> outages = {
      {"cable pulled", [&](bool on) { seg.unplugged = on; }, kLinkFoundLostMs, false},
      {"link down", [&](bool on) { ectest::RunCommand("ip link set " + net.master + (on ? " down" : " up")); },
       kLinkFoundLostMs, false},
      {"slave gone", [&](bool on) { seg.Slave(1).dropped = on; }, kLinkFoundLostMs, false},
      // On the segment still, but its application answers no request.
      {"slave silent", [&](bool on) { seg.Slave(1).silentMailbox = on ? -1 : 0; }, kSlaveSilentMs, true},
      // Its application hung: the request it was sent stays in its mailbox,
      // untaken, and the next cannot be put there.
      {"slave hung", [&](bool on) { seg.Slave(1).hung = on; }, kSlaveSilentMs, true},
  };
  struct Window {
    const char* name;
    std::function<QWidget*(const MotionTarget&)> open;  // the window, switched on and moving
    std::function<bool(QWidget*)> stopped;             // the window shows itself stopped
    uint16_t stopRegister;                              // the stop the message must follow
    uint32_t stopValue;
    std::function<int64_t()> motion;                    // what moves on the slave
    std::function<bool()> moving;
    const char* message;  // the window's lost-link message
    long silentMs;        // the message within this of a silent slave
  };
  const auto position = [&] { return static_cast<int64_t>(sim::MotionPosition(motion)); };
  // The simulated axis moves on at each access of the slave (the window's
  // keep-alive, about every 100 ms, later on a busy machine).
  const auto moves = [&] {
    const int32_t at = sim::MotionPosition(motion);
    return WaitFor([&] { return sim::MotionPosition(motion) != at; }, 2000);
  };
  const std::vector<Window> windows = {
      {"speed JOG held",
       [&](const MotionTarget& t) -> QWidget* {
         auto* d = new CSpeedJogDlg(t, MotionForm::kEtherCAT);
         window.reset(d);
         d->show();
         motiontest::Settle(d);  // its start-up read in
         motiontest::Click(d->Control(CSpeedJogDlg::IDC_SERVO));
         QTest::mousePress(d->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
         return d;
       },
       [](QWidget* w) { return !static_cast<CSpeedJogDlg*>(w)->ServoOn(); }, 0x2000, 0x41, position, moves, "通信已断开", kJogSlaveSilentMs},
      {"position JOG held",
       [&](const MotionTarget& t) -> QWidget* {
         auto* d = new CPositionJog(t, MotionForm::kEtherCAT);
         window.reset(d);
         d->show();
         motiontest::Settle(d);  // its start-up read in
         static_cast<QLineEdit*>(d->Control(CPositionJog::IDC_JOG_ACC))->setText("50");
         motiontest::Click(d->Control(CPositionJog::IDC_SERVO));
         QTest::mousePress(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
         return d;
       },
       [](QWidget* w) { return !static_cast<CPositionJog*>(w)->ServoOn(); }, 0x3008, 0, position, moves, "通信已断开",
       kJogSlaveSilentMs},
      {"homing",
       [&](const MotionTarget& t) -> QWidget* {
         auto* d = new CZeroDlg(t, MotionForm::kEtherCAT);
         window.reset(d);
         d->show();
         motiontest::Settle(d);  // its start-up read in
         sim::SetMotionPosition(motion, 50000000);
         motiontest::Click(d->Control(CZeroDlg::IDC_SERVO));
         motiontest::Click(d->Control(CZeroDlg::IDC_HOMING));
         return d;
       },
       [](QWidget* w) { return !static_cast<CZeroDlg*>(w)->ServoOn() && !static_cast<CZeroDlg*>(w)->HomingRunning(); },
       0x302E, 0, position, moves, "通信已断开", kSlaveSilentMs},
      {"task running",
       [&](const MotionTarget& t) -> QWidget* {
         auto* d = new CMultiMotionTaskSettingDlg(t, MotionForm::kEtherCAT);
         window.reset(d);
         d->show();
         EXPECT_TRUE(WaitFor([&] { return d->DriveIdle(); }));
         motiontest::Click(d->Control(CMultiMotionTaskSettingDlg::IDC_RUN));
         return d;
       },
       [](QWidget* w) { return !static_cast<CMultiMotionTaskSettingDlg*>(w)->Running(); }, 0x302F, 0,
       [&] { return static_cast<int64_t>(sim::TaskRunning(task)); }, [&] { return sim::TaskRunning(task); },
       "下载参数失败，请检查通信是否正常", kSlaveSilentMs},  // the EtherCAT form's text for its failed keep-alive
  };
  for (const Outage& outage : outages)
    for (const Window& win : windows) {
      const std::string what = std::string(win.name) + ", " + outage.name;
      SCOPED_TRACE(what);
      ASSERT_TRUE(WaitFor([&] {
        int v = 0;
        return sys.m_bConnected == 1 && master->ReadRegister16(1, 0x2028, v, 1) && v == 0x1000;
      }, 10000)) << "the slave is not ready";
      prompt.shown.clear();
      prompt.at.clear();
      MotionTarget target = ecatmotion::SelectedSlaveTarget(sys);
      notings.push_back(std::make_unique<WriteNotingDrive>(*target.drive));
      WriteNotingDrive& noting = *notings.back();
      target.drive = &noting;
      QWidget* w = win.open(target);
      QTest::qWait(400);  // moving under the keep-alive
      ASSERT_TRUE(prompt.shown.empty()) << LastText();
      ASSERT_TRUE(win.moving()) << "the slave does not move";
      const auto cut = steady_clock::now();
      outage.set(true);
      ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 20000));
      const auto told = prompt.at.front();
      const auto ms = duration_cast<milliseconds>(told - cut).count();
      std::cout << "[ figure ] " << what << ": message after " << ms << " ms\n";
      EXPECT_EQ(LastText(), win.message);
      EXPECT_LT(ms, outage.silent ? win.silentMs : outage.messageMs);
      bool tried = false;
      for (const auto& t : noting.Writes())
        if (t.at > cut && t.reg == win.stopRegister && t.value == win.stopValue) tried = tried || t.at < told;
      EXPECT_TRUE(tried) << "the stop was not tried before the message";
      EXPECT_TRUE(WaitFor([&] { return win.stopped(w); }, 3000)) << "the window does not show itself stopped";
      QTest::mouseRelease(w, Qt::LeftButton);
      // The program's status offline too before the link is back: a transfer
      // of its poll still waiting for the silent slave would otherwise take
      // the link down under the next case.
      EXPECT_TRUE(WaitFor([&] { return sys.m_bConnected == 0; }, 5000)) << "the status poll did not see the link lost";
      // The link back: nothing keeps the slave going (its watchdog stops what
      // the failed stop could not), nothing is told as done; what the window
      // still owed goes out, stops only.
      outage.set(false);
      ASSERT_TRUE(WaitFor([&] { return sys.m_bConnected == 1 && sys.m_nLastDriveState != 0; }, 10000))
          << "the link did not come back";
      const size_t back = WriteCount();
      EXPECT_TRUE(WaitFor([&] {
        const int64_t at = win.motion();
        QTest::qWait(300);
        return win.motion() == at;
      }, 5000)) << "the slave moves on after it came back";
      for (const auto& [reg, value] : WritesSince(back))
        EXPECT_TRUE(IsStopWrite(reg, value)) << "written to after it came back: 0x" << std::hex << reg << " := " << value;
      EXPECT_EQ(LastText(), win.message);
      EXPECT_EQ(prompt.shown.size(), 1u);
      window.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      // The slave at rest for the next case.
      regs->Set16(0x2028, 0x1000);
      regs->Set16(0x2002, 0);
      for (uint16_t reg : {0x2000, 0x3008, 0x300B, 0x302E, 0x302F}) regs->Set16(reg, 0);
    }
}

// Slave 2 power-cycled, its application not up yet: each pass of the status
// poll sets it up again and holds the master until its deadline (a second),
// letting only the urgent callers between the steps of its slave check.
// Slave 1, with a JOG held on it, hangs or falls silent while such a check
// is under way: the JOG's watch (its keep-alive and its reads as well as its
// look) passes between the check's steps, so the stop is tried and the
// message follows within about a second, as on a segment of its own, not
// after the rest of the check and a reply time-out more.
class EcatLinkLossBesideASlaveCheckTest : public EcatLinkLossTest {
 protected:
  EcatLinkLossBesideASlaveCheckTest() : EcatLinkLossTest(2) {}
};

TEST_F(EcatLinkLossBesideASlaveCheckTest, AHeldJogsMessageDoesNotWaitForTheCheckOfAnotherSlave) {
  if (IsSkipped() || HasFatalFailure()) return;
  struct Outage {
    const char* name;
    std::function<void(bool)> set;
  };
  const std::vector<Outage> outages = {
      {"slave hung", [&](bool on) { seg.Slave(1).hung = on; }},
      {"slave silent", [&](bool on) { seg.Slave(1).silentMailbox = on ? -1 : 0; }},
  };
  struct Window {
    const char* name;
    std::function<QWidget*(const MotionTarget&)> open;  // the window, switched on and its JOG held
    std::function<bool(QWidget*)> stopped;
    uint16_t stopRegister;  // the stop the message must follow
    uint32_t stopValue;
  };
  const std::vector<Window> windows = {
      {"position JOG held",
       [&](const MotionTarget& t) -> QWidget* {
         auto* d = new CPositionJog(t, MotionForm::kEtherCAT);
         window.reset(d);
         d->show();
         motiontest::Settle(d);  // its start-up read in
         static_cast<QLineEdit*>(d->Control(CPositionJog::IDC_JOG_ACC))->setText("50");
         motiontest::Click(d->Control(CPositionJog::IDC_SERVO));
         QTest::mousePress(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
         return d;
       },
       [](QWidget* w) { return !static_cast<CPositionJog*>(w)->ServoOn(); }, 0x3008, 0},
      {"speed JOG held",
       [&](const MotionTarget& t) -> QWidget* {
         auto* d = new CSpeedJogDlg(t, MotionForm::kEtherCAT);
         window.reset(d);
         d->show();
         motiontest::Settle(d);  // its start-up read in
         motiontest::Click(d->Control(CSpeedJogDlg::IDC_SERVO));
         QTest::mousePress(d->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
         return d;
       },
       [](QWidget* w) { return !static_cast<CSpeedJogDlg*>(w)->ServoOn(); }, 0x2000, 0x41},
  };
  ecsim::SimSlave& other = seg.Slave(2);
  // Slave 1's application takes a while over each request, so that a pass
  // of the watch takes longer than the line is kept for it after its look.
  seg.Slave(1).mailboxDelayMs = 60;
  const auto moving = [&] {
    const int32_t at = sim::MotionPosition(motion);
    return WaitFor([&] { return sim::MotionPosition(motion) != at; }, 2000);
  };
  for (const Outage& outage : outages)
    for (const Window& win : windows) {
      const std::string what = std::string(win.name) + ", " + outage.name;
      SCOPED_TRACE(what);
      ASSERT_TRUE(WaitFor([&] {
        int v = 0;
        return sys.m_bConnected == 1 && master->ReadRegister16(1, 0x2028, v, 1) && v == 0x1000 &&
               master->ReadRegister16(2, 0x0200, v, 1);
      }, 10000)) << "the slaves are not ready";
      prompt.shown.clear();
      prompt.at.clear();
      MotionTarget target = ecatmotion::SelectedSlaveTarget(sys);
      notings.push_back(std::make_unique<WriteNotingDrive>(*target.drive));
      WriteNotingDrive& noting = *notings.back();
      target.drive = &noting;
      QWidget* w = win.open(target);
      QTest::qWait(400);  // moving under the keep-alive
      ASSERT_TRUE(prompt.shown.empty()) << LastText();
      ASSERT_TRUE(moving()) << "the slave does not move";
      other.PowerCycle();
      other.hung = true;
      // The check under way once the slave, its address lost in the power
      // cycle, has it again; the JOG's watch has had a pass or two beside it.
      ASSERT_EQ(other.StationAddress(), 0);
      ASSERT_TRUE(WaitFor([&] { return other.StationAddress() == 0x1002; }, 3000)) << "no slave check began";
      QTest::qWait(300);
      ASSERT_EQ(other.StationAddress(), 0x1002) << "the check was over too soon";
      ASSERT_TRUE(prompt.shown.empty()) << LastText();
      const auto cut = steady_clock::now();
      outage.set(true);
      ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 20000));
      const auto told = prompt.at.front();
      const auto ms = duration_cast<milliseconds>(told - cut).count();
      std::cout << "[ figure ] " << what << ", another slave's check under way: message after " << ms << " ms\n";
      EXPECT_EQ(LastText(), "通信已断开");
      EXPECT_LT(ms, kJogSlaveSilentMs);
      bool tried = false;
      for (const auto& t : noting.Writes())
        if (t.at > cut && t.reg == win.stopRegister && t.value == win.stopValue) tried = tried || t.at < told;
      EXPECT_TRUE(tried) << "the stop was not tried before the message";
      EXPECT_TRUE(WaitFor([&] { return win.stopped(w); }, 3000)) << "the window does not show itself stopped";
      QTest::mouseRelease(w, Qt::LeftButton);
      // The status poll's passes wait for the other slave's check each
      // time, and a silent slave costs them a reply time-out or a pass
      // given way: offline some seconds later.
      EXPECT_TRUE(WaitFor([&] { return sys.m_bConnected == 0; }, 12000)) << "the status poll did not see the link lost";
      // Both slaves well again; slave 1 found stopped.
      outage.set(false);
      other.hung = false;
      ASSERT_TRUE(WaitFor([&] { return sys.m_bConnected == 1 && sys.m_nLastDriveState != 0; }, 10000))
          << "the link did not come back";
      EXPECT_TRUE(WaitFor([&] {
        const int32_t at = sim::MotionPosition(motion);
        QTest::qWait(300);
        return sim::MotionPosition(motion) == at;
      }, 5000)) << "the slave moves on after it came back";
      EXPECT_EQ(prompt.shown.size(), 1u);
      window.reset();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
      regs->Set16(0x2028, 0x1000);
      regs->Set16(0x2002, 0);
      for (uint16_t reg : {0x2000, 0x3008, 0x300B}) regs->Set16(reg, 0);
    }
}

// The simulated segment program as the EtherCAT program's run command starts
// it, its slave playing the drive's motion itself: the slave falls silent on
// its own knob during a speed JOG held, or the whole program stops (no frame
// comes back). The servo-off is tried first, the message follows within
// about a second, and a slave that is back is found stopped.
TEST(EcatSimProgramLinkLossTest, ASilentOrStoppedSegmentProgramEndsAHeldJogWithinASecond) {
  ectest::WindowApp();
  struct Case {
    const char* name;
    int silentAfterMs;  // the slave's own knob; -1: the program is stopped instead
  };
  for (const Case& c : {Case{"slave silent on its knob", 3000}, Case{"program stopped", -1}}) {
    SCOPED_TRACE(c.name);
    ectest::SimProgram program;
    std::vector<std::string> knobs = {"--watchdog-ms", "1500"};
    if (c.silentAfterMs > 0) knobs.insert(knobs.end(), {"--link-loss-after", std::to_string(c.silentAfterMs)});
    std::string why;
    if (!program.Start(knobs, why)) GTEST_SKIP() << "EtherCAT segment tests skipped: " << why;
    ASSERT_TRUE(program.Serving());
    const auto served = steady_clock::now();
    ecat::CSysParam sys;
    auto master = std::make_shared<ecat::CECATMaster>(program.net.master, &sys);
    ASSERT_TRUE(master->OpenNetwork());
    sys.SetMaster(master);
    sys.m_nStation = 1;
    MotionTarget target = ecatmotion::SelectedSlaveTarget(sys);
    auto noting = std::make_unique<WriteNotingDrive>(*target.drive);
    target.drive = noting.get();
    ecat::EcatStatusPoll poll(sys);
    // The status thread, and at the end (also after a failed check) the
    // window's close writes drained before its drive access and the master go.
    struct Running {
      std::atomic<bool> quit{false};
      std::thread poller;
      ~Running() {
        CDriveCommands::DrainReleased(8000);
        quit = true;
        if (poller.joinable()) poller.join();
      }
    } running;
    running.poller = std::thread([&] {
      while (!running.quit) {
        poll.PollDeviceStatus();
        for (int i = 0; i < 51 && !running.quit; ++i) std::this_thread::sleep_for(milliseconds(10));
      }
    });
    TimedPrompt prompt;
    {
      {
        auto dlg = std::make_unique<CSpeedJogDlg>(target, MotionForm::kEtherCAT);
        dlg->show();
        EXPECT_TRUE(WaitFor([&] { return sys.m_bConnected == 1; }));
        motiontest::Settle(dlg.get());  // its start-up read in
        motiontest::Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
        ASSERT_TRUE(dlg->ServoOn()) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
        QTest::mousePress(dlg->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
        int speed = 0;
        EXPECT_TRUE(WaitFor([&] { return master->ReadRegister16(1, 0x0904, speed, 1) && speed != 0; }))
            << "the slave does not move";
        steady_clock::time_point cut;
        if (c.silentAfterMs > 0) {
          cut = served + milliseconds(c.silentAfterMs);  // at the latest
          ASSERT_LT(steady_clock::now(), cut) << "the JOG came too late to be cut";
        } else {
          QTest::qWait(300);
          cut = steady_clock::now();
          kill(program.pid, SIGSTOP);
        }
        const bool shown = WaitFor([&] { return !prompt.shown.empty(); }, 20000);
        if (!shown && c.silentAfterMs < 0) kill(program.pid, SIGCONT);  // so that it can end
        ASSERT_TRUE(shown);
        const auto told = prompt.at.front();
        const auto ms = duration_cast<milliseconds>(told - cut).count();
        std::cout << "[ figure ] speed JOG held, " << c.name << ": message after at most " << ms << " ms\n";
        EXPECT_EQ(prompt.shown.back().text, U("通信已断开"));
        EXPECT_LT(ms, c.silentAfterMs > 0 ? kJogSlaveSilentMs : kLinkFoundLostMs);
        bool tried = false;
        for (const auto& t : noting->Writes())
          if (t.reg == 0x2000 && t.value == 0x41) tried = tried || t.at < told;
        EXPECT_TRUE(tried) << "the servo-off was not tried before the message";
        EXPECT_TRUE(WaitFor([&] { return !dlg->ServoOn(); }, 3000));
        QTest::mouseRelease(dlg->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
        if (c.silentAfterMs < 0) {
          // Back: the slave's watchdog has stopped what the failed servo-off could not.
          kill(program.pid, SIGCONT);
          ASSERT_TRUE(WaitFor([&] { return sys.m_bConnected == 1; }, 10000)) << "the link did not come back";
          EXPECT_TRUE(WaitFor([&] { return master->ReadRegister16(1, 0x0904, speed, 1) && speed == 0; }, 5000))
              << "the slave moves on after it came back";
        }
      }
      EXPECT_TRUE(CDriveCommands::DrainReleased(8000));
    }
  }
}

}  // namespace
