// Every hold-to-run and stop control of the serial windows, tapped as users
// tap: on a slow and a fast line with replies paced to the line time, and
// with replies 60 ms late. Whatever the tap, the drive ends stopped (the
// register back at its stop value, the simulated axis still) and the
// window shows what the drive does.
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QElapsedTimer>
#include <algorithm>
#include <iostream>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "CJOGButton.h"
#include "CPositionJog.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "CompensationSequence.h"
#include "HoldToRunFixture.h"
#include "MotionDialogFixture.h"
#include "SerialDriveLink.h"
#include "TapTable.h"
#include "TempDir.h"
#include "TimedPrompt.h"
#include "WriteNotingDrive.h"

namespace {

using taptable::kInFlight;
using taptable::kLines;
using taptable::kTaps;
using taptable::Line;

TEST_F(HoldToRunTest, SpeedJogStopsAfterEveryTap) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto* dlg = new CSpeedJogDlg(m_target, MotionForm::kSerial);
    m_window.reset(dlg);
    dlg->show();
    Settle(dlg);
    Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << line.name << " " << LastText().toStdString();
    for (int tap : kTaps) {
      Tap(dlg->Control(CSpeedJogDlg::IDC_FORWARD), tap, 0x1406);
      ExpectStopped(dlg, 0x1406, 0, Case(line, tap));
      // The keep-alive goes on with the servo-on word, never the press's.
      QTest::qWait(250);
      EXPECT_EQ(dlg->JogState(), 2) << Case(line, tap);
      EXPECT_EQ(Writes().back(), (std::pair<uint16_t, uint32_t>{0x2000, 0x01})) << Case(line, tap);
    }
    Close(dlg);
  }
}

TEST_F(HoldToRunTest, PositionJogStopsAfterEveryTapAndItsStopEndsARunBeingStarted) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto* dlg = new CPositionJog(m_target, MotionForm::kSerial);
    m_window.reset(dlg);
    dlg->show();
    Settle(dlg);
    Click(dlg->Control(CPositionJog::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << line.name << " " << LastText().toStdString();
    Click(dlg->Control(CPositionJog::IDC_TAKE_NEGATIVE));
    for (int tap : kTaps) {
      Tap(dlg->Control(CPositionJog::IDC_JOG_FORWARD), tap, 0x301D);
      ExpectStopped(dlg, 0x300B, 0, Case(line, tap));
      EXPECT_TRUE(dlg->Control(CPositionJog::IDC_JOG_FORWARD)->isEnabled()) << Case(line, tap) << " " << LastText().toStdString();
    }
    // The stop while the run's start is still being written: the start
    // writes no more, the halt follows it, the start buttons come back.
    static_cast<QRadioButton*>(dlg->Control(CPositionJog::IDC_COUNTS))->click();
    SetEdit(dlg->Control(CPositionJog::IDC_DISTANCE), "2000000");
    dlg->ControlAs<QComboBox>(CPositionJog::IDC_MODE)->setCurrentIndex(1);
    // A hold long enough to move on any of the lines, then the positive limit.
    Tap(dlg->Control(CPositionJog::IDC_JOG_FORWARD), 800, 0x301D);
    ExpectStopped(dlg, 0x300B, 0, std::string(line.name) + ", a long hold");
    // The window's position caught up with the axis.
    ASSERT_TRUE(WaitFor([&] { return dlg->CurrentPosition() == sim::MotionPosition(m_motion); })) << line.name;
    Click(dlg->Control(CPositionJog::IDC_TAKE_POSITIVE));
    ASSERT_GT(dlg->PositiveLimit(), dlg->NegativeLimit()) << line.name;
    m_prompt.answers.push_back(CPrompt::kIdYes);  // beyond the limits: go on
    const size_t before = m_sim.RequestLog().size();
    QTest::mouseClick(dlg->Control(CPositionJog::IDC_FORWARD), Qt::LeftButton);
    ASSERT_TRUE(WaitForWriteTo(0x3014, before)) << line.name << " " << LastText().toStdString();
    QTest::mouseClick(dlg->Control(CPositionJog::IDC_STOP), Qt::LeftButton);
    ExpectStopped(dlg, 0x3017, 0, std::string(line.name) + ", stop while the run starts");
    EXPECT_EQ(CountWrites(0x3017, 1), 0) << line.name << ": the start went on after its stop";
    EXPECT_TRUE(dlg->Control(CPositionJog::IDC_FORWARD)->isEnabled()) << line.name;
    EXPECT_FALSE(dlg->Watching()) << line.name;
    Close(dlg);
  }
}

TEST_F(HoldToRunTest, HomingStopWhileTheHomingRuns) {
  for (const Line& line : kLines) {
    UseLine(line);
    CZeroDlg* dlg = OpenHomingSwitchedOn();
    ASSERT_TRUE(dlg) << line.name << " " << LastText().toStdString();
    for (int tap : {0, 20, 150}) {
      QTest::mouseClick(dlg->Control(CZeroDlg::IDC_HOMING), Qt::LeftButton);
      if (tap) QTest::qWait(tap);
      QTest::mouseClick(dlg->Control(CZeroDlg::IDC_HOMING), Qt::LeftButton);
      ExpectStopped(dlg, 0x302E, 0, Case(line, tap));
      EXPECT_FALSE(dlg->HomingRunning()) << Case(line, tap);
      EXPECT_EQ(static_cast<QPushButton*>(dlg->Control(CZeroDlg::IDC_HOMING))->text(), QString::fromUtf8("开始回零"));
    }
    Close(dlg);
  }
}

TEST_F(HoldToRunTest, PrecisionPageJogStopsAfterEveryTap) {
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
    auto* fwd = page->findChild<CJOGButton*>("c6716");
    for (int tap : kTaps) {
      const size_t before = m_sim.RequestLog().size();
      Tap(fwd, tap, 0x301D);
      ExpectStopped(page, 0x300B, 0, Case(line, tap));
      // Stopped by the release, not by the drive's watchdog: the servo is
      // still on and the keep-alive goes on with the positioning mode.
      EXPECT_EQ(sim::MotionWatchdogTrips(m_motion), 0) << Case(line, tap);
      EXPECT_EQ(m_sim.Registers().Get16(0x3008), 1) << Case(line, tap);
      const motiontest::Writes jog = motiontest::Only(WritesSince(before), {0x300B});
      ASSERT_FALSE(jog.empty()) << Case(line, tap);
      EXPECT_EQ(jog.back().second, 0u) << Case(line, tap) << ": the release's write came before the press's";
      const size_t released = m_sim.RequestLog().size();
      EXPECT_TRUE(WaitFor([&] { return !motiontest::Only(WritesSince(released), {0x3000}).empty(); }, 1500))
          << Case(line, tap) << ": the keep-alive stopped";
      for (const auto& w : motiontest::Only(WritesSince(released), {0x3000})) EXPECT_EQ(w.second, 60u) << Case(line, tap);
      EXPECT_TRUE(page->ServoIsOn()) << Case(line, tap);
      EXPECT_TRUE(fwd->isEnabled()) << Case(line, tap);
    }
    m_window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  }
}

// The adapter pulled while the axis may move (the pty's master closed): the
// window's stop write is tried first, its message follows within about 1 s.
TEST_F(HoldToRunTest, ALineCutMidJogOrMidHomingTriesTheStopBeforeTheMessage) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  auto& r = m_sim.Registers();
  r.Set16(0x132D, static_cast<uint16_t>(-53));
  r.Set16(0x1335, 1);
  m_target.paramOptions = [](const std::string&) {
    return std::vector<std::pair<int, std::string>>{{0, "相对偏置"}, {1, "绝对偏置"}};
  };
  m_target.writeParam = [this](const std::string& code, double v) {
    return code == "P1353" && m_oper.WriteRegister16(0x1335, static_cast<uint32_t>(v), 10) != 0;
  };
  struct Case {
    const char* name;
    std::function<QWidget*()> open;   // the window, switched on and moving
    uint16_t stopRegister;            // the stop write the message must follow
    uint32_t stopValue;
  };
  WriteNotingDrive noting(m_oper);
  m_target.drive = &noting;
  const std::vector<Case> cases = {
      {"speed JOG held", [&]() -> QWidget* {
         auto* d = new CSpeedJogDlg(m_target, MotionForm::kSerial);
         m_window.reset(d);
         d->show();
         Settle(d);
         Click(d->Control(CSpeedJogDlg::IDC_SERVO));
         QTest::mousePress(d->Control(CSpeedJogDlg::IDC_FORWARD), Qt::LeftButton);
         return d;
       }, 0x2000, 0x41},
      {"position JOG held", [&]() -> QWidget* {
         auto* d = new CPositionJog(m_target, MotionForm::kSerial);
         m_window.reset(d);
         d->show();
         Settle(d);
         Click(d->Control(CPositionJog::IDC_SERVO));
         QTest::mousePress(d->Control(CPositionJog::IDC_JOG_FORWARD), Qt::LeftButton);
         return d;
       }, 0x3008, 0},
      {"homing", [&]() -> QWidget* {
         auto* d = new CZeroDlg(m_target, MotionForm::kSerial);
         m_window.reset(d);
         d->show();
         Settle(d);
         Click(d->Control(CZeroDlg::IDC_SERVO));
         Click(d->Control(CZeroDlg::IDC_HOMING));
         return d;
       }, 0x302E, 0},
  };
  const auto lastText = [&] { return prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString(); };
  for (const Case& c : cases) {
    prompt.shown.clear();
    prompt.at.clear();
    QWidget* w = c.open();
    QTest::qWait(300);  // moving under the keep-alive
    ASSERT_TRUE(prompt.shown.empty()) << c.name << " " << lastText();
    const auto cut = std::chrono::steady_clock::now();
    m_sim.Unplug();
    ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 3000)) << c.name;
    EXPECT_EQ(lastText(), "通信已断开") << c.name;
    const auto told = prompt.at.front();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(told - cut).count(), 1200) << c.name;
    bool tried = false;
    for (const auto& t : noting.Writes())
      if (t.at > cut && t.reg == c.stopRegister && t.value == c.stopValue) tried = tried || t.at < told;
    EXPECT_TRUE(tried) << c.name << ": the stop was not tried before the message";
    QTest::mouseRelease(w, Qt::LeftButton);
    m_window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
    // The adapter back for the next case.
    ClosePort(&m_oper);
    CPortTable::SetAlias(kPort, m_sim.Reopen());
    ASSERT_EQ(1, OpenComPort(kPort, &m_master, 57600, 0, 2));
    ClearStops();  // the cut left the drive switched on
  }
}

// Closing on a silent drive: the window is gone at once, its close writes
// are still tried after it.
TEST_F(HoldToRunTest, ClosingOnASilentDriveIsImmediateAndTheCloseWritesAreTried) {
  WriteNotingDrive noting(m_oper);
  m_target.drive = &noting;
  auto* d = new CPositionJog(m_target, MotionForm::kSerial);
  m_window.reset(d);
  d->show();
  Settle(d);
  Click(d->Control(CPositionJog::IDC_SERVO));
  ASSERT_TRUE(d->ServoOn());
  m_sim.GetFaults().DropReplies();  // no reply from now on
  QElapsedTimer t;
  t.start();
  d->close();
  m_window.reset();
  EXPECT_LT(t.elapsed(), 300);
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& w : noting.Writes())
      if (w.reg == 0x3000 && w.value == 0) return true;
    return false;
  }, 8000)) << "the close writes were not tried";
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
}

}  // namespace
