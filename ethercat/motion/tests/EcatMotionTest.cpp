// The homing, position JOG and speed JOG dialogs, the servo-ready check and
// the register-polling progress dialog on simulated slaves over veth, as
// the EtherCAT program opens them for its selected slave.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <mutex>

#include "CEcatStationDrive.h"
#include "CJOGButton.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionTaskEditor.h"
#include "CPositionJog.h"
#include "CPrompt.h"
#include "CScriptedPrompt.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "DriveServices.h"
#include "EcatReadyDrive.h"
#include "EcatMotion.h"
#include "DataPrompts.h"
#include "EcatWindowHooks.h"
#include "EcatSegmentFixture.h"
#include "EcatWindowFixture.h"
#include "EcatSysParam.h"
#include "FaultSequence.h"
#include "MotionSequence.h"
#include "MotionTestSupport.h"
#include "TapTable.h"
#include "TaskSequence.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }
using Writes_t = std::vector<std::pair<uint16_t, uint32_t>>;

QApplication* App() {
  static int argc = 1;
  static char name[] = "ecat_motion_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

class EcatMotionTest : public ectest::WindowFixture {
 protected:
  void Build() {
    App();
    StartSegment(2);
    if (IsSkipped() || HasFatalFailure()) return;
    sim::RegisterMap& r = ectest::PrepareReadyDrive(seg, 1);
    r.Set16(0x2004, 0);
    sim::MotionOptions o;
    o.homingMs = 300;
    o.watchdogMs = 3000;
    motion = sim::InstallMotionSequence(r, o);
    OpenLogged(r);
    sys.m_nLastDriveState = 0;
    CPrompt::RouteDataPrompts();
  }
  void TearDown() override {
    ecat::SetWindowHooks({});
    dataprompt::SetHandler({});
    WindowFixture::TearDown();
  }
  Writes_t Writes() {
    std::lock_guard<std::mutex> g(lock);
    return writes;
  }
  Writes_t WritesTo(std::initializer_list<uint16_t> regs) { return motiontest::Only(Writes(), regs); }
  int Count(uint16_t reg, uint32_t value) { return motiontest::Count(Writes(), reg, value); }
  static bool WaitFor(const std::function<bool()>& cond) { return motiontest::WaitFor(cond); }
  QString Last() const { return prompt.shown.empty() ? QString() : prompt.shown.back().text; }
  static void Click(QWidget* w) { motiontest::Click(w); }

  // A JOG control of a window on the slave for the hold rows of the taps
  // table: its press writes firstWrite first; stopped, the window is idle
  // and the slave's reg back at 0.
  taptable::HoldTarget Hold(QWidget* button, uint16_t firstWrite, uint16_t reg, std::function<bool()> idle) {
    taptable::HoldTarget t;
    t.button = button;
    t.mark = [this] { return WriteCount(); };
    t.pressWritten = [this, firstWrite](size_t since) {
      std::lock_guard<std::mutex> g(lock);
      for (size_t i = since; i < writes.size(); ++i)
        if (writes[i].first == firstWrite) return true;
      return false;
    };
    t.expectStopped = [this, reg, idle](const std::string& what) {
      ExpectStopped(seg.Slave(1).Registers(), idle, reg, 0, [this] { return sim::MotionPosition(motion); }, what);
    };
    return t;
  }

  std::shared_ptr<sim::MotionSequence> motion;
  CScriptedPrompt prompt;
};

TEST_F(EcatMotionTest, ServoReadyCheckOfTheSelectedSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    uint16_t status;
    uint8_t station;
    int result;
    const char* text;
  } cases[] = {{0x1000, 1, 1, ""},
               {0x2000, 1, 0, "设备使能冲突！"},
               {0x3000, 1, 0, "设备故障！"},
               {0x0000, 1, 0, "设备未准备好！"},
               {0x1000, 9, 0, "设备通信已断开！"}};  // beyond the slaves found
  for (const Case& c : cases) {
    seg.Slave(1).Registers().Set16(0x2028, c.status);
    prompt.shown.clear();
    CEcatStationDrive drive(sys, c.station);
    EXPECT_EQ(CheckServoReady(nullptr, &drive), c.result) << c.text;
    EXPECT_EQ(Last(), U(c.text));
  }
  // A failed 32-bit read leaves the caller's value alone.
  CEcatStationDrive beyond(sys, 9);
  uint32_t v = 77;
  EXPECT_EQ(beyond.ReadRegister32(0x0924, v, 0, 1), 0);
  EXPECT_EQ(v, 77u);
}

TEST_F(EcatMotionTest, HomingOnTheSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  seg.Slave(1).Registers().Set16(0x132D, 3);
  CZeroDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
  dlg.show();
  motiontest::Settle(&dlg);  // its start-up read in
  EXPECT_EQ(dlg.ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->currentText(), "3");
  EXPECT_EQ(dlg.ControlAs<QComboBox>(CZeroDlg::IDC_METHOD)->count(), 33);
  dlg.resize(dlg.sizeHint());
  Save(&dlg, "quillfen-homing.png");
  ClearWrites();
  Click(dlg.Control(CZeroDlg::IDC_SERVO));
  ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
  EXPECT_EQ(WritesTo({0x132D, 0x3008, 0x3001}), (Writes_t{{0x132D, 3}, {0x3008, 1}, {0x3001, 1}}));
  ASSERT_TRUE(WaitFor([&] { return Count(0x3000, 70) >= 3; }));
  Click(dlg.Control(CZeroDlg::IDC_HOMING));
  ASSERT_TRUE(WaitFor([&] { return Last() == U("回零完成"); }));
  EXPECT_TRUE(dlg.ServoOn());
  // A fault on the slave switches the dialog off.
  sim::RaiseFault(seg.Slave(1).Registers(), 0x00000E10);
  ASSERT_TRUE(WaitFor([&] { return Last() == U("设备故障"); }));
  EXPECT_FALSE(dlg.ServoOn());
  seg.Slave(1).Registers().Set16(0x2028, 0x1000);
  ClearWrites();
  motiontest::Close(&dlg);
  EXPECT_EQ(Writes(), (Writes_t{{0x3008, 0}, {0x302E, 0}}));
}

TEST_F(EcatMotionTest, PositionJogOnTheSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CPositionJog dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
  dlg.resize(1000, 640);
  dlg.show();
  motiontest::Settle(&dlg);  // its start-up read in
  EXPECT_EQ(dlg.Setup().scale, 131072.0);
  static_cast<QLineEdit*>(dlg.Control(CPositionJog::IDC_JOG_ACC))->setText("0");
  ClearWrites();
  Click(dlg.Control(CPositionJog::IDC_SERVO));
  EXPECT_EQ(Last(), U("JOG加减速时间超限[1, 5000]"));
  EXPECT_TRUE(Writes().empty());
  static_cast<QLineEdit*>(dlg.Control(CPositionJog::IDC_JOG_ACC))->setText("50");
  Click(dlg.Control(CPositionJog::IDC_SERVO));
  ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
  // The EtherCAT form writes the ramp in ms as entered.
  Writes_t first = Writes();
  first.resize(std::min<size_t>(8, first.size()));
  EXPECT_EQ(first, (Writes_t{{0x3009, 60}, {0x300A, 50}, {0x300B, 0}, {0x300C, 0}, {0x301D, 1}, {0x3001, 1},
                             {0x3000, 60}, {0x3008, 1}}));
  Click(dlg.Control(CPositionJog::IDC_TAKE_NEGATIVE));
  auto* fwd = dlg.ControlAs<CJOGButton>(CPositionJog::IDC_JOG_FORWARD);
  QTest::mousePress(fwd, Qt::LeftButton);
  QTest::qWait(300);
  motiontest::Release(fwd);
  ASSERT_TRUE(WaitFor([&] { return dlg.CurrentPosition() > 10000; }));
  QTest::qWait(250);
  Click(dlg.Control(CPositionJog::IDC_TAKE_POSITIVE));
  static_cast<QAbstractButton*>(dlg.Control(CPositionJog::IDC_COUNTS))->click();
  static_cast<QLineEdit*>(dlg.Control(CPositionJog::IDC_DISTANCE))->setText("5000");
  dlg.ControlAs<QComboBox>(CPositionJog::IDC_MODE)->setCurrentIndex(0);
  Click(dlg.Control(CPositionJog::IDC_REVERSE));
  EXPECT_EQ(WritesTo({0x3017}).back(), (std::pair<uint16_t, uint32_t>{0x3017, 2}));
  Save(&dlg, "quillfen-position-jog.png");
  ASSERT_TRUE(WaitFor([&] { return dlg.Control(CPositionJog::IDC_FORWARD)->isEnabled(); }));
  sim::SetEmergencyStop(seg.Slave(1).Registers(), true);
  ASSERT_TRUE(WaitFor([&] { return Last() == U("设备急停"); }));
  EXPECT_FALSE(dlg.ServoOn());
  ClearWrites();
  motiontest::Close(&dlg);
  // The EtherCAT form's close: the three registers 0, no servo-off after them.
  EXPECT_EQ(Writes(), (Writes_t{{0x3000, 0}, {0x3008, 0}, {0x301D, 0}}));
  for (uint16_t reg : {0x3000, 0x3008, 0x301D}) EXPECT_EQ(seg.Slave(1).Registers().Get16(reg), 0) << std::hex << reg;
}

TEST_F(EcatMotionTest, SpeedJogOnTheSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CSpeedJogDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
  dlg.show();
  motiontest::Settle(&dlg);  // its start-up read in
  ClearWrites();
  Click(dlg.Control(CSpeedJogDlg::IDC_SERVO));
  ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
  Writes_t first = Writes();
  first.resize(std::min<size_t>(3, first.size()));
  EXPECT_EQ(first, (Writes_t{{0x1406, 60}, {0x1408, 50}, {0x1409, 50}}));  // no 0x80 here
  ASSERT_TRUE(WaitFor([&] { return Count(0x2000, 0x01) >= 3; }));
  auto* rev = dlg.ControlAs<CJOGButton>(CSpeedJogDlg::IDC_REVERSE);
  QTest::mousePress(rev, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return Count(0x2000, 0x21) >= 2; }));
  EXPECT_LT(sim::MotionPosition(motion), 0);
  Save(&dlg, "quillfen-speed-jog.png");
  motiontest::Release(rev);
  ClearWrites();
  Click(dlg.Control(CSpeedJogDlg::IDC_SERVO));
  EXPECT_EQ(Writes(), (Writes_t{{0x2000, 0x41}}));
  motiontest::Close(&dlg);
}

// The hold-to-run controls of the slave's windows, tapped: whatever the tap
// (also a release while the press's transfers are under way), the slave ends
// with its JOG register at the stop value and the axis still.
TEST_F(EcatMotionTest, EveryTapOfTheSlavesJogButtonsEndsStopped) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  const auto stopped = [&](QWidget* window, uint16_t reg, const std::string& what) {
    auto* d = static_cast<CMotionDialog*>(window);
    ExpectStopped(r, [d] { return d->DriveIdle(); }, reg, 0, [&] { return sim::MotionPosition(motion); }, what);
  };
  const auto tap = [&](QWidget* button, int holdMs, uint16_t firstWrite) { Tap(button, holdMs, firstWrite); };
  const auto& taps = taptable::kTaps;
  {
    CSpeedJogDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
    dlg.show();
    motiontest::Settle(&dlg);  // its start-up read in
    Click(dlg.Control(CSpeedJogDlg::IDC_SERVO));
    ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
    for (int t : taps) {
      tap(dlg.Control(CSpeedJogDlg::IDC_FORWARD), t, 0x1406);
      stopped(&dlg, 0x1406, "speed JOG, tap " + std::to_string(t));
      EXPECT_EQ(dlg.JogState(), 2) << t;
    }
    motiontest::Close(&dlg);
  }
  {
    CPositionJog dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
    dlg.show();
    motiontest::Settle(&dlg);  // its start-up read in
    static_cast<QLineEdit*>(dlg.Control(CPositionJog::IDC_JOG_ACC))->setText("50");
    Click(dlg.Control(CPositionJog::IDC_SERVO));
    ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
    for (int t : taps) {
      tap(dlg.Control(CPositionJog::IDC_JOG_FORWARD), t, 0x301D);
      stopped(&dlg, 0x300B, "position JOG, tap " + std::to_string(t));
      EXPECT_TRUE(dlg.Control(CPositionJog::IDC_JOG_FORWARD)->isEnabled()) << t;
    }
    motiontest::Close(&dlg);
  }
}

// The holds the window or the program ends, not the hand (a modal box of
// another window, another window activated, the window hidden or disabled),
// a press that comes after the hand let go and a press while an edit holds
// a text that is not a number: every JOG button of the slave's speed JOG and
// position JOG ends stopped.
TEST_F(EcatMotionTest, EveryJogButtonOfTheSlavesWindowsEndsStoppedWhateverEndsItsHold) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  {
    CSpeedJogDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
    dlg.show();
    motiontest::Settle(&dlg);  // its start-up read in
    Click(dlg.Control(CSpeedJogDlg::IDC_SERVO));
    ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
    for (int id : {CSpeedJogDlg::IDC_FORWARD, CSpeedJogDlg::IDC_REVERSE}) {
      const std::string where = id == CSpeedJogDlg::IDC_FORWARD ? "speed JOG forward" : "speed JOG reverse";
      const auto hold = Hold(dlg.Control(id), 0x1406, 0x1406, [&] { return dlg.DriveIdle(); });
      taptable::EndEachHold(hold, where);
      taptable::PressWhileEachEditHoldsABadNumber(hold, where);
    }
    EXPECT_TRUE(dlg.ServoOn());
    motiontest::Close(&dlg);
  }
  {
    CPositionJog dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
    dlg.show();
    motiontest::Settle(&dlg);  // its start-up read in
    static_cast<QLineEdit*>(dlg.Control(CPositionJog::IDC_JOG_ACC))->setText("50");
    Click(dlg.Control(CPositionJog::IDC_SERVO));
    ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
    for (int id : {CPositionJog::IDC_JOG_FORWARD, CPositionJog::IDC_JOG_REVERSE}) {
      const std::string where = id == CPositionJog::IDC_JOG_FORWARD ? "position JOG forward" : "position JOG reverse";
      const auto hold = Hold(dlg.Control(id), id == CPositionJog::IDC_JOG_FORWARD ? 0x301D : 0x300C, 0x300B,
                             [&] { return dlg.DriveIdle(); });
      taptable::EndEachHold(hold, where);
      taptable::PressWhileEachEditHoldsABadNumber(hold, where);
    }
    EXPECT_TRUE(dlg.ServoOn());
    motiontest::Close(&dlg);
  }
}

// The homing window's start and stop button tapped: a stop 0 to 150 ms after
// the start, and one while the start's write is under way, ends the homing
// on the slave (0x302E back at 0, the axis still short of the origin) and the
// button shows the start again.
TEST_F(EcatMotionTest, TheHomingStopEndsTheHomingAfterEveryTap) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  r.Set16(0x132D, 3);
  CZeroDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
  dlg.show();
  motiontest::Settle(&dlg);  // its start-up read in
  Click(dlg.Control(CZeroDlg::IDC_SERVO));
  ASSERT_TRUE(dlg.ServoOn()) << Last().toStdString();
  auto* button = static_cast<QAbstractButton*>(dlg.Control(CZeroDlg::IDC_HOMING));
  for (int tap : taptable::kTaps) {
    const std::string what = "homing stop, " + taptable::Case(taptable::Line{"EtherCAT", 0, 0}, tap);
    sim::SetMotionPosition(motion, 5000000);  // far from the origin: the homing moves the axis
    const size_t before = WriteCount();
    QTest::mouseClick(button, Qt::LeftButton);
    if (tap == taptable::kInFlight) EXPECT_TRUE(WaitForWriteTo(0x302E, before)) << what;
    else if (tap > 0) QTest::qWait(tap);
    QTest::mouseClick(button, Qt::LeftButton);
    ExpectStopped(r, [&] { return dlg.DriveIdle(); }, 0x302E, 0, [&] { return sim::MotionPosition(motion); }, what);
    EXPECT_NE(sim::MotionPosition(motion), 0) << what << ": the homing ran to its end";
    EXPECT_FALSE(dlg.HomingRunning()) << what;
    EXPECT_EQ(button->text(), U("开始回零")) << what;
    EXPECT_TRUE(dlg.ServoOn()) << what;
  }
  motiontest::Close(&dlg);
}

// The multi-segment task window's run button tapped: a stop while the table
// is still being downloaded and the run started (0 to 150 ms after the
// click, and once the first segment write is through), and a stop while the
// task runs, each end with the slave's task stopped (0x302F := 0, no segment
// running on) and the window back at its run button.
TEST_F(EcatMotionTest, TheTaskStopEndsTheTaskDuringItsDownloadAndWhileItRuns) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sim::RegisterMap& r = seg.Slave(1).Registers();
  sim::TaskOptions o;
  o.segmentMs = 3000;  // still running when stopped
  o.watchdogMs = 3000;
  auto task = sim::InstallTaskSequence(r, o);
  CMultiMotionTaskSettingDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT);
  dlg.show();
  motiontest::Settle(&dlg);  // its start-up read in
  ASSERT_TRUE(WaitFor([&] { return dlg.DriveIdle(); }));
  auto* run = static_cast<QAbstractButton*>(dlg.Control(CMultiMotionTaskSettingDlg::IDC_RUN));
  const auto segment = [&] { return static_cast<int64_t>(r.Get16(0x175C)) + (sim::TaskRunning(task) ? 1000 : 0); };
  const auto stopped = [&](const std::string& what) {
    ExpectStopped(r, [&] { return dlg.DriveIdle(); }, 0x302F, 0, segment, what);
    EXPECT_FALSE(sim::TaskRunning(task)) << what;
    EXPECT_FALSE(dlg.Running()) << what;
    EXPECT_EQ(run->text(), U("运行")) << what;
    EXPECT_TRUE(dlg.Editor()->Control(CPositionTaskEditor::IDC_APPLY)->isEnabled()) << what << " " << Last().toStdString();
  };
  for (int tap : taptable::kTaps) {
    const std::string what = "task stop, " + taptable::Case(taptable::Line{"during the download", 0, 0}, tap);
    const size_t before = WriteCount();
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_TRUE(dlg.Running()) << what << " " << Last().toStdString();
    if (tap == taptable::kInFlight) EXPECT_TRUE(WaitForWriteTo(0x170C, before)) << what;
    else if (tap > 0) QTest::qWait(tap);
    QTest::mouseClick(run, Qt::LeftButton);
    stopped(what);
  }
  // Running, kept alive, then stopped.
  const int started = sim::TaskRunsStarted(task), kept = sim::TaskKeepAlives(task);
  QTest::mouseClick(run, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return sim::TaskRunning(task) && sim::TaskKeepAlives(task) >= kept + 3; }))
      << Last().toStdString() << " running " << sim::TaskRunning(task) << " keep-alives " << sim::TaskKeepAlives(task)
      << " runs " << sim::TaskRunsStarted(task) << " window " << dlg.Running();
  EXPECT_EQ(sim::TaskRunsStarted(task), started + 1);
  QTest::mouseClick(run, Qt::LeftButton);
  stopped("task stop while the task runs");
  EXPECT_EQ(sim::TaskWatchdogTrips(task), 0) << "the window stopped the task, not the watchdog";
  motiontest::Close(&dlg);
}

}  // namespace
