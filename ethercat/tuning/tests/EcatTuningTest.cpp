// The tuning windows on a simulated slave over veth, as the EtherCAT program
// opens them for its selected slave: the same sequences with that program's
// differences (plain acceleration words, fixed ranges, two estimation modes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <mutex>

#include "CAutoTuneDlg.h"
#include "CETuneDlg.h"
#include "CInertiaIdentifyDlg.h"
#include "CJOGButton.h"
#include "CManualTuneDlg.h"
#include "CPrompt.h"
#include "CSTuneDlg.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"
#include "CTuneDlg.h"
#include "CDriveCommands.h"
#include "CTuneLimitSettingDlg.h"
#include "EcTestSupport.h"
#include "EcatSegmentFixture.h"
#include "EcatSimProgram.h"
#include "EcatWindowFixture.h"
#include "EcatSysParam.h"
#include "EcatTuning.h"
#include "FaultSequence.h"
#include "EcatReadyDrive.h"
#include "MotionSequence.h"
#include "TapTable.h"
#include "TuningSequence.h"

namespace {

QApplication* App() { return ectest::WindowApp(); }

// Deadlines a busy machine does not outrun.
bool WaitFor(const std::function<bool()>& cond, int ms = 20000) { return ectest::WaitFor(cond, ms); }

// The program's selection of slave 1 on the master, connected and ready.
void SelectSlave(ecat::CSysParam& sys, const std::shared_ptr<ecat::CECATMaster>& master) {
  sys.SetMaster(master);
  sys.m_nStation = 1;
  sys.m_bConnected = 1;
  sys.m_nLastDriveState = 1;
}

// Travel limits with room for the tuning moves, the speed and acceleration time.
void SetTuningMoves(CETuneDlg* page) {
  EXPECT_TRUE(windowwaits::Opened(page));  // the start-up reads in first
  page->Session().positiveLimit = 100;
  page->Session().negativeLimit = -100;
  page->Session().speed = 600;
  page->Session().acceleration = 100;
}

class EcatTuningTest : public ectest::WindowFixture {
 protected:
  void Build() {
    sim::RegisterMap* r = StartReadySlave();
    if (r == nullptr) return;
    motion = sim::InstallMotionSequence(*r);
    sim::TuningOptions o;
    // Stages long enough for several keep-alive passes on a busy machine,
    // and a watchdog that a late one does not trip.
    o.stageMs = 300;
    o.watchdogMs = 3000;
    tuning = std::make_unique<sim::TuningSequence>(*r, o, nullptr);
    OpenLogged(*r);
  }

  std::shared_ptr<sim::MotionSequence> motion;
  std::unique_ptr<sim::TuningSequence> tuning;
  CScriptedPrompt prompt;
};

TEST_F(EcatTuningTest, AutomaticTuningRunsOnTheSelectedSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CTuneDlg tune(ecattuning::SelectedSlaveTuneContext(sys));
  tune.show();
  CETuneDlg* page = tune.AutoPage()->AutoTunePage();
  ASSERT_TRUE(windowwaits::Opened(page));
  EXPECT_EQ(page->Session().speed, 1000);  // not from the speed limit
  SetTuningMoves(page);
  page->OnStartStop();
  // Its completion in: the button comes back with the outcome.
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && page->StartButton()->isEnabled(); }, 5000));
  ASSERT_EQ(page->Session().state, 1) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  EXPECT_EQ(WritesTo(0x301F), std::vector<uint32_t>{100}) << "the acceleration time itself";
  EXPECT_EQ(WritesTo(0x3022), std::vector<uint32_t>{0x40}) << "P2P at the medium level checked at start";
  ASSERT_TRUE(WaitFor([&] { return page->Session().state == 2; }, 20000));
  EXPECT_GE(WritesTo(0x3006).size(), 3u);
  tune.resize(900, 640);
  tune.AutoPage()->Tabs()->setCurrentIndex(1);
  Save(&tune, "quillfen-tune-auto-complete.png");
  page->OnStartStop();  // the end of the run goes out on the window's queue
  // Its completion in: the button comes back with the outcome.
  ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && page->StartButton()->isEnabled(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return !WritesTo(0x3023).empty() && WritesTo(0x3023).back() == 2u; }, 3000));
  EXPECT_EQ(page->ResultTable(), nullptr);
  // The manual page scales by the mode of the last run: before any run the
  // torque amplitude goes as an integer (a decimal is refused, nothing sent).
  tune.Tabs()->setCurrentIndex(1);
  CManualTuneDlg* manual = tune.ManualPage();
  manual->findChild<QComboBox*>()->setCurrentIndex(2);
  manual->Session().amplitude = "12.5";
  EXPECT_FALSE(manual->Session().Download());
  manual->Session().amplitude = "12";
  manual->Session().Download();
  ASSERT_FALSE(WritesTo(0x0534).empty());
  EXPECT_EQ(WritesTo(0x0534).back(), 12u);
  tune.resize(1100, 560);
  Save(&tune, "quillfen-tune-manual.png");
}

TEST_F(EcatTuningTest, TravelLimitsAndInertiaOnTheSelectedSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  const TuneWindowContext c = ecattuning::SelectedSlaveTuneContext(sys);
  {
    CTuneLimitSettingDlg limits(c);
    limits.show();
    ASSERT_TRUE(windowwaits::Opened(&limits));
    limits.Session().jogAcceleration = 50;
    limits.OnServo();
    ASSERT_TRUE(windowwaits::ServoOnShown(&limits)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    EXPECT_EQ(WritesTo(0x300A), std::vector<uint32_t>{50}) << "the time itself";
    limits.OnJog(1, true);
    ASSERT_TRUE(WaitFor([&] { return limits.Session().currentPosition > 300; }));
    limits.OnJog(1, false);
    limits.OnApply(true);
    Save(&limits, "quillfen-tune-travel-limits.png");
    limits.reject();
  }
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));  // the close writes, after the window
  EXPECT_EQ(WritesTo(0x3000).back(), 0u) << "the dialog ends the JOG function with 0";

  CInertiaIdentifyDlg inertia(c);
  inertia.show();
  EXPECT_EQ(inertia.findChild<QComboBox*>()->count(), 2);
  EXPECT_EQ(inertia.Session().mode, 0);
  ASSERT_TRUE(windowwaits::Opened(&inertia));
  inertia.OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(&inertia)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  inertia.OnJog(2, true);
  ASSERT_TRUE(WaitFor([&] { return inertia.Session().ratio.load() > 3.0; }));
  const auto words = WritesTo(0x200A);
  EXPECT_NE(std::find(words.begin(), words.end(), 0x21u), words.end());
  inertia.OnJog(2, false);
  Save(&inertia, "quillfen-inertia.png");
  // The link lost: the estimation ends with its message.
  sys.m_bConnected = 0;
  ASSERT_TRUE(WaitFor([&] { return !inertia.Session().servoOn; }));
  // The window shows itself off at once; the message follows the stop writes.
  ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); })) << "the estimation ended without a message";
  EXPECT_EQ(prompt.shown.back().text, QString::fromUtf8("通信已断开"));
  EXPECT_EQ(WritesTo(0x200A).back(), 0x41u);
}

// The inertia window's JOG buttons tapped as users tap: whatever the tap
// (also a release while the press's write is under way), the slave's JOG
// word ends at rest (1) and stays there under the keep-alive, the axis
// still, the window's JOG state at rest.
TEST_F(EcatTuningTest, EveryTapOfTheInertiaJogButtonsEndsStopped) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  CInertiaIdentifyDlg inertia(ecattuning::SelectedSlaveTuneContext(sys));
  inertia.show();
  ASSERT_TRUE(windowwaits::Opened(&inertia));
  inertia.OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(&inertia)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  const QList<CJOGButton*> buttons = inertia.findChildren<CJOGButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // A hold moves the axis: the rows below watch a real motion.
  QTest::mousePress(buttons[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return std::abs(sim::MotionPosition(motion)) > 1000; }, 5000));
  QTest::mouseRelease(buttons[0], Qt::LeftButton);
  for (CJOGButton* button : buttons)
    for (int tap : taptable::kTaps) {
      const std::string what = "inertia, " + button->text().toStdString() + ", " + taptable::Case({"EtherCAT", 0, 0}, tap);
      Tap(button, tap, 0x200A);
      ExpectStopped(r, [&] { return inertia.DriveIdle() && r.Get16(0x200A) == 1; }, 0x200A, 1,
                    [&] { return sim::MotionPosition(motion); }, what);
      EXPECT_EQ(inertia.Session().jogState.load(), 0) << what;
      EXPECT_TRUE(inertia.Session().servoOn) << what;
    }
  inertia.OnServo();
  EXPECT_FALSE(inertia.Session().servoOn);
  ASSERT_TRUE(WaitFor([&] { return inertia.DriveIdle(); }));  // the servo off goes out on the window's queue
  EXPECT_EQ(r.Get16(0x200A), 65);
}

// The holds the window or the program ends, not the hand (a modal box of
// another window, another window activated, the window hidden or disabled),
// a press that comes after the hand let go and a press while an edit holds
// a text that is not a number: the JOG buttons of the travel-limit dialog
// and of the inertia window end stopped on the slave.
TEST_F(EcatTuningTest, EveryTuningJogButtonEndsStoppedWhateverEndsItsHold) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  const auto hold = [&](CJOGButton* button, uint16_t firstWrite, std::function<bool(uint32_t)> pressValue,
                        uint16_t reg, uint32_t stopValue, std::function<bool()> idle) {
    taptable::HoldTarget t;
    t.button = button;
    t.mark = [this] { return WriteCount(); };
    t.pressWritten = [this, firstWrite, pressValue](size_t since) {
      std::lock_guard<std::mutex> g(lock);
      for (size_t i = since; i < writes.size(); ++i)
        if (writes[i].first == firstWrite && pressValue(writes[i].second)) return true;
      return false;
    };
    t.expectStopped = [&, reg, stopValue, idle](const std::string& what) {
      ExpectStopped(r, idle, reg, stopValue, [&] { return sim::MotionPosition(motion); }, what);
    };
    return t;
  };
  const TuneWindowContext c = ecattuning::SelectedSlaveTuneContext(sys);
  {
    CTuneLimitSettingDlg limits(c);
    limits.show();
    ASSERT_TRUE(windowwaits::Opened(&limits));
    limits.Session().jogAcceleration = 50;
    limits.OnServo();
    ASSERT_TRUE(windowwaits::ServoOnShown(&limits)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    for (CJOGButton* b : limits.findChildren<CJOGButton*>()) {
      const std::string where = "travel limits, " + b->text().toStdString();
      const auto t = hold(b, b->ControlId() == 6715 ? 0x300C : 0x301D, [](uint32_t) { return true; }, 0x300B, 0,
                          [&] { return limits.DriveIdle(); });
      taptable::EndEachHold(t, where);
      taptable::PressWhileEachEditHoldsABadNumber(t, where);
    }
    EXPECT_TRUE(limits.Session().servoOn);
    limits.reject();
  }
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  CInertiaIdentifyDlg inertia(c);
  inertia.show();
  ASSERT_TRUE(windowwaits::Opened(&inertia));
  inertia.OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(&inertia)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  for (CJOGButton* b : inertia.findChildren<CJOGButton*>()) {
    const std::string where = "inertia, " + b->text().toStdString();
    // The press's JOG word (0x11 or 0x21); at rest the keep-alive writes 1.
    const auto t = hold(b, 0x200A, [](uint32_t v) { return v == 0x11 || v == 0x21; }, 0x200A, 1,
                        [&] { return inertia.DriveIdle() && r.Get16(0x200A) == 1; });
    taptable::EndEachHold(t, where);
    taptable::PressWhileEachEditHoldsABadNumber(t, where);
  }
  EXPECT_TRUE(inertia.Session().servoOn);
  inertia.OnServo();
  EXPECT_FALSE(inertia.Session().servoOn);
}

// The simulated segment program as the EtherCAT program's run command starts
// it: the slaves serve the shipped database and play the tuning sequences
// themselves, so the windows tune over the wire alone.
class EcatSimProgramTuningTest : public ::testing::Test {
 protected:
  void Launch(std::vector<std::string> knobs) {
    App();
    knobs.insert(knobs.begin(), {"--tune-stage-ms", "150"});
    std::string why;
    if (!program.Start(knobs, why)) GTEST_SKIP() << "EtherCAT segment tests skipped: " << why;
    ASSERT_TRUE(program.Serving());
    master = std::make_shared<ecat::CECATMaster>(program.net.master, &sys);
    ASSERT_TRUE(master->OpenNetwork());
    SelectSlave(sys, master);
  }
  void TearDown() override {
    CDriveCommands::DrainReleased(5000);  // the close writes of windows gone, before the segment goes
    sys.SetMaster(nullptr);
    master.reset();
    program.Stop();
  }
  int Read(uint16_t reg) {
    int v = -1;
    return master->ReadRegister16(1, reg, v, 3) ? v : -1;
  }
  // Starts the automatic tuning with travel limits that leave room.
  CETuneDlg* StartTuning(CTuneDlg& tune) {
    tune.show();
    CETuneDlg* page = tune.AutoPage()->AutoTunePage();
    SetTuningMoves(page);
    page->OnStartStop();
    // Its completion in: the button comes back with the outcome.
    EXPECT_TRUE(WaitFor([&] { return page->DriveIdle() && page->StartButton()->isEnabled(); }, 5000));
    EXPECT_EQ(page->Session().state, 1) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    return page;
  }

  ectest::SimProgram program;
  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  CScriptedPrompt prompt;
};

TEST_F(EcatSimProgramTuningTest, TuningTravelLimitsAndInertiaAgainstTheProgram) {
  constexpr int kWatchdogMs = 1500;
  Launch({"--tune-watchdog-ms", std::to_string(kWatchdogMs), "--inertia-estimate", "420"});
  if (IsSkipped() || HasFatalFailure()) return;
  const TuneWindowContext c = ecattuning::SelectedSlaveTuneContext(sys);
  {
    CTuneDlg tune(c);
    CETuneDlg* page = StartTuning(tune);
    ASSERT_TRUE(WaitFor([&] { return page->Session().state == 2; }, 20000)) << "the stages reach 7";
    page->OnStartStop();
    // Its completion in: the button comes back with the outcome.
    ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && page->StartButton()->isEnabled(); }, 5000));
    EXPECT_EQ(Read(0x3024), 0) << "accepted, the tuning ends";
    for (size_t i = 0; i < std::size(sim::kTunedGainRegisters); ++i)
      EXPECT_EQ(Read(sim::kTunedGainRegisters[i]), sim::kTunedGainValues[i]) << "the tuned gains stay";
    // The response level: the page polls the slave's level and sets a new one.
    CSTuneDlg* stune = tune.AutoPage()->ResponseLevelPage();
    ASSERT_TRUE(WaitFor([&] { return stune->Session().realTimeLevel == Read(0x1A01); }, 20000));
    stune->Session().level = 21;
    stune->Session().SetLevel();
    EXPECT_EQ(Read(0x1A01), 21);
    EXPECT_EQ(prompt.shown.back().text, QString::fromUtf8("响应等级更新成功！"));
    // The manual test's amplitude reaches the slave.
    CManualTuneDlg* manual = tune.ManualPage();
    manual->findChild<QComboBox*>()->setCurrentIndex(2);
    manual->Session().amplitude = "12";
    manual->Session().Download();
    EXPECT_EQ(Read(0x0534), 12);
  }
  // The window's close writes (the tuning's end among them) out before the
  // slave is driven by hand.
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  // The keep-alive watchdog: started and left without 0x3006, the tuning stops.
  QElapsedTimer sinceStart;
  sinceStart.start();
  ASSERT_TRUE(master->WriteRegister16(1, 0x3023, 1, 1));
  EXPECT_NE(Read(0x3024), 0);
  EXPECT_TRUE(WaitFor([&] { return Read(0x3024) == 0; }, 20000)) << "stopped by the watchdog";
  EXPECT_GE(sinceStart.elapsed(), kWatchdogMs) << "not before its time";
  ASSERT_TRUE(master->WriteRegister16(1, 0x3023, 0, 1));
  {
    CTuneLimitSettingDlg limits(c);
    limits.show();
    ASSERT_TRUE(windowwaits::Opened(&limits));
    limits.OnServo();
    ASSERT_TRUE(windowwaits::ServoOnShown(&limits)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    limits.OnJog(1, true);
    ASSERT_TRUE(WaitFor([&] { return limits.Session().currentPosition > 300; })) << "the JOG moves 0x0924";
    limits.OnJog(1, false);
    limits.reject();
  }
  // The JOG function ended (a close write, after the window) before the
  // estimation switches the servo on.
  ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  CInertiaIdentifyDlg inertia(c);
  inertia.show();
  ASSERT_TRUE(windowwaits::Opened(&inertia));
  inertia.OnServo();
  ASSERT_TRUE(windowwaits::ServoOnShown(&inertia)) << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  inertia.OnJog(2, true);
  ASSERT_TRUE(WaitFor([&] { return inertia.Session().ratio.load() > 3.5; }, 20000)) << "the estimate converges to 4.20";
  inertia.OnJog(2, false);
}

TEST_F(EcatSimProgramTuningTest, AFaultAnEmergencyStopAndALostLinkStrikeDuringTuning) {
  struct Case {
    const char* knob;
    const char* message;  // the page's message, none for the lost link (the status poll sees it)
  };
  for (const Case& k : {Case{"--tune-fault-after", "设备故障"}, Case{"--tune-estop-after", "设备急停"},
                        Case{"--tune-silence-after", nullptr}}) {
    SCOPED_TRACE(k.knob);
    Launch({k.knob, "300"});
    if (IsSkipped() || HasFatalFailure()) return;
    {
      CTuneDlg tune(ecattuning::SelectedSlaveTuneContext(sys));
      // The session ends on the queue; its message follows on the window
      // thread (it may come while the start is still being waited for).
      const size_t before = prompt.shown.size();
      CETuneDlg* page = StartTuning(tune);
      const QString expected = QString::fromUtf8(k.message ? k.message : "通信已断开");
      const auto endedAndTold = [&] {
        if (page->Session().state != 0) return false;
        for (size_t i = before; i < prompt.shown.size(); ++i)
          if (prompt.shown[i].text == expected) return true;
        return false;
      };
      if (k.message) {
        EXPECT_TRUE(WaitFor(endedAndTold, 20000))
            << (prompt.shown.size() > before ? prompt.shown.back().text.toStdString() : "no message");
      } else {
        QTest::qWait(500);
        int v = 0;
        EXPECT_FALSE(master->ReadRegister16(1, 0x0100, v, 1)) << "the slave answers no more";
        sys.m_bConnected = 0;
        // The worker sees it after the reads it is in (each try waits 700 ms).
        EXPECT_TRUE(WaitFor(endedAndTold, 20000))
            << (prompt.shown.size() > before ? prompt.shown.back().text.toStdString() : "no message");
      }
    }
    TearDown();

  }
}

}  // namespace
