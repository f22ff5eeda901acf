// The identification windows on a simulated slave over veth, as the EtherCAT
// program opens them for its selected slave: the shipped model's catalogue,
// the rotary window with its fault code and emergency-stop question, the
// three-step window with the Hall page inside the pole step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <mutex>

#include "CDDLAllIndentifyDlg.h"
#include "CDDLHallIdentifyDlg.h"
#include "CDDLIdentifyDlg.h"
#include "CDDRIdentifyDlg.h"
#include "CDDlEleLoopTuneChildDlg.h"
#include "CurrentLoopTune.h"
#include "DirectPoleIdentify.h"
#include "HallIdentify.h"
#include "PhaseOrderIdentify.h"
#include "RotaryPoleIdentify.h"
#include "SessionPoller.h"
#include "CProjectModule.h"
#include "CEcatStationDrive.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"
#include "CUVWIdentifyDlg.h"
#include "EcatIdentify.h"
#include "EcatWindowFixture.h"
#include "DataPrompts.h"
#include "EcatSysParam.h"
#include "IdentifySequence.h"
#include "MotorSequence.h"
#include "TapTable.h"

namespace {

using ectest::WaitFor;

class EcatIdentifyTest : public ectest::WindowFixture {
 protected:
  void Build(const sim::IdentifyOptions& o = {}) {
    regs = StartReadySlave();
    if (!regs) return;
    const std::string db = std::string(std::getenv("TW_BINARY_DIR")) + "/bin/RiriData/Devices/ECAT_310.5.mdb";
    auto dict = ecat::LoadGlobalModule("ECAT_310.5.mdb", db);
    ASSERT_NE(dict, nullptr) << db;
    ecat::RegisterGlobalModule(dict, sys.m_pGlobalModuleAgent.get());
    sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(dict, "1"));
    sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(0));
    for (uint16_t r : {0x1E00, 0x1E02, 0x1E05, 0x0911}) regs->Set16(r, 0);
    regs->Set16(0x0115, 0x0008);
    sequence = std::make_unique<sim::IdentifySequence>(*regs, o, nullptr);
    motor = sim::InstallMotorSequence(*regs);
    OpenLogged(*regs);
    // The core's messages and questions reach the scripted prompt (Yes).
    CPrompt::RouteDataPrompts();
  }
  void TearDown() override {
    WindowFixture::TearDown();
    sequence.reset();
    motor.reset();
    dataprompt::SetHandler({});
  }
  QString Last() const { return prompt.shown.empty() ? QString() : prompt.shown.back().text; }

  sim::RegisterMap* regs = nullptr;
  std::unique_ptr<sim::IdentifySequence> sequence;
  std::shared_ptr<sim::MotorSequence> motor;
  CScriptedPrompt prompt;
};

TEST_F(EcatIdentifyTest, RotaryWindowOnTheSelectedSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  CDDRIdentifyDlg dlg(ecatidentify::SelectedSlaveIdentifyContext(sys));
  dlg.show();
  EXPECT_EQ(dlg.LoopPanel(), nullptr);
  ASSERT_TRUE(windowwaits::Opened(&dlg));
  // Escape and Enter are swallowed: the window stays.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  // The emergency stop is active: Yes releases it and the run starts.
  regs->Set16(0x2002, 1);
  ClearWrites();
  dlg.OnStart();
  ASSERT_TRUE(WaitFor([&] { return dlg.Animation()->Playing(); }, 5000)) << Last().toStdString();
  ASSERT_FALSE(dlg.StartButton()->isEnabled()) << Last().toStdString();
  EXPECT_EQ(WritesTo(0x2002), std::vector<uint32_t>{0});
  EXPECT_TRUE(WritesTo(0x1E03).empty()) << "no phase-order box in this form";
  Save(&dlg, "quillfen-pole-rotary-running.png");
  // Done: the store (0x2006 := 1, its wait on the window's queue) and the restart question.
  ASSERT_TRUE(WaitFor([&] { return dlg.StartButton()->isEnabled(); }, 10000));
  EXPECT_EQ(WritesTo(0x2006), std::vector<uint32_t>{1});
  EXPECT_EQ(WritesTo(0x2004), std::vector<uint32_t>{1}) << Last().toStdString();
  // A fault code other than 0x0426 ends the next run as a fault.
  sim::IdentifyOptions o;
  o.neverEnds = true;
  sequence->SetOptions(o);
  regs->Set16(0x2108, 0x0426);
  dlg.OnStart();
  ASSERT_TRUE(WaitFor([&] { return dlg.Animation()->Playing(); }, 5000)) << Last().toStdString();
  ASSERT_FALSE(dlg.StartButton()->isEnabled()) << Last().toStdString();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(dlg.StartButton()->isEnabled()) << "0x0426 is no fault";
  regs->Set16(0x2108, 0x0E11);
  ASSERT_TRUE(WaitFor([&] { return dlg.StartButton()->isEnabled(); }));
  EXPECT_EQ(Last(), QString::fromUtf8("设备故障，磁极辨识失败"));
  Save(&dlg, "quillfen-pole-rotary.png");
}

TEST_F(EcatIdentifyTest, ThreeStepWindowOnTheSelectedSlave) {
  sim::IdentifyOptions o;
  o.runMs = 300;
  o.phaseReversed = true;
  Build(o);
  if (IsSkipped() || HasFatalFailure()) return;
  regs->Set16(0x0115, 0x0025);  // no Hall sensors: the pole step shows its methods
  sys.m_bDirectDriveLinear = 1;
  CDDLAllIndentifyDlg dlg(ecatidentify::SelectedSlaveIdentifyContext(sys));
  dlg.setAttribute(Qt::WA_DeleteOnClose, false);
  dlg.show();
  CDDLIdentifyDlg* pole = dlg.PoleStep();
  for (QWidget* step : {static_cast<QWidget*>(dlg.PhaseStep()), static_cast<QWidget*>(pole),
                        static_cast<QWidget*>(dlg.LoopStep())})
    ASSERT_TRUE(windowwaits::Opened(step));
  EXPECT_FALSE(pole->HallPage()->isVisible());
  EXPECT_EQ(pole->Methods()->count(), 7) << "every option of P1E00";
  // Step 1: reversed wiring on a family-2 slave: bit 4 inverted, the restart, P1E02 := 0.
  ClearWrites();
  dlg.PhaseStep()->OnStart();
  ASSERT_TRUE(WaitFor([&] { return dlg.PhaseStep()->StartButton()->isEnabled(); }, 8000));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  EXPECT_EQ(WritesTo(0x0115), std::vector<uint32_t>{0x0035});
  EXPECT_EQ(WritesTo(0x2004), std::vector<uint32_t>{1});
  EXPECT_EQ(WritesTo(0x1E02), (std::vector<uint32_t>{1, 0}));
  // Step 3 refuses before the pole identification.
  regs->Set16(0x3044, 0);
  dlg.LoopStep()->OnStart();
  EXPECT_TRUE(WaitFor([&] { return Last() == QString::fromUtf8("电流环调谐前请先进行磁极辨识!"); }))
      << Last().toStdString();
  ASSERT_TRUE(WaitFor([&] { return dlg.LoopStep()->StartButton()->isEnabled(); }));
  // Step 2, then step 3.
  pole->OnStart();
  ASSERT_TRUE(WaitFor([&] { return pole->StartButton()->isEnabled(); }));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  // Step 3 takes the level typed into its edit, 0 to 99 only.
  QLineEdit* level = dlg.LoopStep()->LevelEdit();
  ASSERT_TRUE(level->isEnabled());
  for (const char* refused : {"150", "-1", "abc", ""}) {
    ClearWrites();
    level->setText(refused);
    dlg.LoopStep()->OnStart();
    EXPECT_EQ(Last(), QString::fromUtf8("请输入0到99之间的整数。")) << refused;
    EXPECT_TRUE(WritesTo(0x1E16).empty()) << refused;
    EXPECT_TRUE(dlg.LoopStep()->StartButton()->isEnabled());
  }
  ClearWrites();
  level->setText("64");
  dlg.LoopStep()->OnStart();
  ASSERT_TRUE(WaitFor([&] { return !WritesTo(0x1E16).empty(); })) << Last().toStdString();
  EXPECT_EQ(WritesTo(0x1E16), std::vector<uint32_t>{35});
  EXPECT_EQ(dlg.LoopStep()->Session().level, 64);
  ASSERT_TRUE(WaitFor([&] { return dlg.LoopStep()->StartButton()->isEnabled(); }));
  EXPECT_EQ(Last(), QString::fromUtf8("调整完成"));
  EXPECT_FALSE(dlg.LoopStep()->ResultText()->text().isEmpty());
  dlg.resize(900, 640);
  Save(&dlg, "quillfen-pole-direct-drive.png");
}

TEST_F(EcatIdentifyTest, HallPageInsideThePoleStep) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sys.m_bDirectDriveLinear = 1;
  regs->Set16(0x2102, 0x2000);  // U only
  CDDLAllIndentifyDlg dlg(ecatidentify::SelectedSlaveIdentifyContext(sys));
  dlg.setAttribute(Qt::WA_DeleteOnClose, false);
  dlg.show();
  ASSERT_TRUE(windowwaits::Opened(dlg.PoleStep()));
  CDDLHallIdentifyDlg* hall = dlg.PoleStep()->HallPage();
  ASSERT_NE(hall, nullptr);
  ASSERT_TRUE(hall->isVisible()) << "the motor has Hall sensors";
  EXPECT_FALSE(dlg.PoleStep()->StartButton()->isVisible());
  ASSERT_TRUE(WaitFor([&] { return hall->Gauge()->Pointer(1) == 60; }, 3000));
  hall->Reversed()->setChecked(true);
  ASSERT_TRUE(WaitFor([&] { return hall->Gauge()->Pointer(1) == 300; }, 3000)) << "this form's code 1 is 300";
  QComboBox* modes = hall->findChild<QComboBox*>();
  ASSERT_NE(modes, nullptr);
  for (int i = 0; i < modes->count(); ++i) EXPECT_NE(modes->itemData(i).toInt(), 6);
  modes->setCurrentIndex(4);
  ClearWrites();
  hall->OnStart();
  ASSERT_FALSE(hall->StartButton()->isEnabled()) << Last().toStdString();
  ASSERT_TRUE(WaitFor([&] { return !WritesTo(0x1E00).empty(); })) << Last().toStdString();
  EXPECT_EQ(WritesTo(0x1E00), std::vector<uint32_t>{static_cast<uint32_t>(modes->itemData(4).toInt())});
  ASSERT_TRUE(WaitFor([&] { return hall->StartButton()->isEnabled(); }));
  EXPECT_EQ(Last(), QString::fromUtf8("辨识完成"));
  EXPECT_EQ(WritesTo(0x1E00).back(), 2u);
  EXPECT_EQ(WritesTo(0x2004), std::vector<uint32_t>{1});
  EXPECT_EQ(WritesTo(0x1E05).back(), 0u);
  dlg.resize(900, 640);
  Save(&dlg, "quillfen-pole-hall-page.png");
}

}  // namespace

namespace {

// How each sequence of this program's form ends on the slave, as the
// simulated drive is set: done, fault, emergency stop, lost link, a busy
// flag that cannot be read (-1: the run goes on).
struct SlaveEnd {
  const char* name;
  void (*knobs)(sim::IdentifyOptions&);
  bool unplug;
  int rotary, pole, phase, loop, hall;
};

const SlaveEnd kSlaveEnds[] = {
    {"done", [](sim::IdentifyOptions&) {}, false, 0, 0, 0, 0, 0},
    {"fault", [](sim::IdentifyOptions& o) { o.faultAfterMs = 100; o.neverEnds = true; }, false, 1, 1, 1, 1, 1},
    // The phase-order step does not watch the emergency stop.
    {"estop", [](sim::IdentifyOptions& o) { o.estopAfterMs = 100; o.neverEnds = true; }, false, 2, 2, -1, 2, 2},
    {"link", [](sim::IdentifyOptions& o) { o.neverEnds = true; }, true, 3, 3, 3, 3, 3},
    // Without a status read of its own, the rotary watch counts it as the lost link.
    {"busyread", [](sim::IdentifyOptions& o) { o.failRead = "busy"; o.failAfterMs = 0; }, false, 3, -1, -1, -1, -1},
};

// The stop of the rotary pole identification and of the direct-drive
// window's pole step, clicked 0 to 150 ms after the start, and while the
// start's writes are still under way: the slave ends in its emergency stop
// (0x2002 := 1, the stop's value), its run over (the offset 0x0107 no longer
// moving), and the window back at its start button with no run going on.
TEST_F(EcatIdentifyTest, ThePoleIdentificationStopEndsTheRunAfterEveryTap) {
  sim::IdentifyOptions o;
  o.neverEnds = true;  // only the stop ends the run
  Build(o);
  if (IsSkipped() || HasFatalFailure()) return;
  regs->Set16(0x0115, 0x0025);  // no Hall sensors: the direct-drive window shows its pole step
  const auto offset = [&] { return static_cast<int64_t>(regs->Get32(0x0107)); };
  struct Row {
    const char* name;
    std::function<void()> start, stop;
    std::function<bool()> atRest;  // idle, no run, the start button back
  };
  CDDRIdentifyDlg rotary(ecatidentify::SelectedSlaveIdentifyContext(sys));
  rotary.show();
  sys.m_bDirectDriveLinear = 1;
  CDDLAllIndentifyDlg direct(ecatidentify::SelectedSlaveIdentifyContext(sys));
  direct.setAttribute(Qt::WA_DeleteOnClose, false);
  direct.show();
  CDDLIdentifyDlg* pole = direct.PoleStep();
  ASSERT_TRUE(WaitFor([&] { return rotary.DriveIdle() && direct.DriveIdle(); }));
  const std::vector<Row> rows = {
      {"rotary pole identification", [&] { rotary.OnStart(); }, [&] { rotary.OnStop(); },
       [&] { return rotary.DriveIdle() && !rotary.Session().Running() && rotary.StartButton()->isEnabled(); }},
      {"direct-drive pole step", [&] { pole->OnStart(); }, [&] { direct.OnStop(); },
       [&] { return direct.DriveIdle() && !pole->Session().Running() && pole->StartButton()->isEnabled(); }},
  };
  for (const Row& row : rows)
    for (int tap : taptable::kTaps) {
      const std::string what = std::string(row.name) + ", " + taptable::Case({"EtherCAT", 0, 0}, tap);
      regs->Set16(0x2002, 0);  // the last stop released at the drive
      const size_t before = WriteCount();
      QTimer inFlight;  // the stop while the start is still being written
      if (tap == taptable::kInFlight) {
        inFlight.setInterval(1);
        QObject::connect(&inFlight, &QTimer::timeout, [&] {
          if (!WaitForWriteTo(0x200B, before, 0)) return;
          inFlight.stop();
          row.stop();
        });
        inFlight.start();
      }
      row.start();
      if (tap == taptable::kInFlight) {
        EXPECT_TRUE(WaitFor([&] { return !inFlight.isActive(); })) << what << ": the start wrote no 0x200B, " << Last().toStdString();
      } else {
        ASSERT_TRUE(WaitForWriteTo(0x200B, before)) << what << ": not started, " << Last().toStdString();
        if (tap > 0) QTest::qWait(tap);
        row.stop();
      }
      ExpectStopped(*regs, row.atRest, 0x2002, 1, offset, what);
    }
}

}  // namespace

TEST_F(EcatIdentifyTest, OutcomesOfEverySequenceOnTheSlave) {
  Build();
  if (IsSkipped() || HasFatalFailure()) return;
  sys.m_bDirectDriveLinear = 1;
  std::mutex posted;
  std::vector<std::pair<int, int64_t>> reports;
  TunePost post = [&](int m, int64_t w, int64_t) {
    std::lock_guard<std::mutex> g(posted);
    reports.push_back({m, w});
  };
  // The end code of the run that start began, or -1 when none came.
  auto run = [&](const SlaveEnd& c, int endMsg, const std::function<bool()>& start, int expected) {
    {
      std::lock_guard<std::mutex> g(posted);
      reports.clear();
    }
    regs->Set16(0x2002, 0);
    regs->Set16(0x2108, 0);
    regs->Set16(0x2028, 0x1000);
    regs->Set16(0x3044, 1);
    for (uint16_t busy : {0x200B, 0x1E02, 0x2010, 0x1E05}) regs->Set16(busy, 0);
    sequence->Reset();
    sim::IdentifyOptions o;
    o.runMs = 250;
    c.knobs(o);
    sequence->SetOptions(o);
    if (!start()) return -2;
    if (c.unplug) seg.unplugged = true;
    int outcome = -1;
    const int wait = expected < 0 ? 1200 : 12000;
    WaitFor(
        [&] {
          std::lock_guard<std::mutex> g(posted);
          for (auto& [m, w] : reports)
            if (m == endMsg) outcome = static_cast<int>(w);
          return outcome >= 0;
        },
        wait);
    if (c.unplug) {
      seg.unplugged = false;
      // The slave's drive access asks a slave that went silent again only after a while.
      QTest::qWait(CEcatStationDrive::kSilentMs + 50);
    }
    return outcome;
  };
  const IdentifyWindowContext ctx = ecatidentify::SelectedSlaveIdentifyContext(sys);
  TunePrompts quiet;
  SessionPoller polls;  // the sessions' watches, as a window's queue runs them
  for (const SlaveEnd& c : kSlaveEnds) {
    {
      RotaryPoleSession s(ctx.drive, quiet, post, ctx.rotary);
      s.UsePoller(polls.Poller());
      EXPECT_EQ(run(c, identify::kEndReport, [&] { return s.Start(); }, c.rotary), c.rotary) << "rotary " << c.name;
    }
    {
      DirectPoleSession s(ctx.drive, quiet, post, ctx.pole);
      s.UsePoller(polls.Poller());
      EXPECT_EQ(run(c, identify::kEndReport, [&] { return s.Start(); }, c.pole), c.pole) << "pole " << c.name;
    }
    {
      PhaseOrderSession s(ctx.drive, quiet, post, ctx.phase);
      s.UsePoller(polls.Poller());
      EXPECT_EQ(run(c, identify::kEndReport, [&] { return s.Start(); }, c.phase), c.phase) << "phase " << c.name;
    }
    {
      CurrentLoopSession s(ctx.drive, quiet, post, ctx.loop);
      s.UsePoller(polls.Poller());
      EXPECT_EQ(run(c, identify::kEndReport, [&] { return s.Start(); }, c.loop), c.loop) << "loop " << c.name;
      s.Close();
    }
    {
      regs->Set16(0x2102, 0x2000);
      HallSession s(ctx.drive, quiet, post, ctx.hall);
      s.UsePoller(polls.Poller());
      s.Open();
      EXPECT_EQ(run(c, HallSession::kEnd, [&] { return s.Start(); }, c.hall), c.hall) << "hall " << c.name;
      s.Close();
    }
  }
}
