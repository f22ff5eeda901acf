// The tuning windows' hold-to-run and stop controls inside a drive freeze,
// the program's status poll on the line: the travel-limit JOG's release
// (the rows of FreezeRow.h) and manual tuning's stop. Each ends with the
// drive stopped once it answers again, and either the stop confirmed or
// the lost-link message within about a second of the click.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>

#include "AppMotionDriveTest.h"
#include "CModbusRTU2.h"
#include "AppTestSupport.h"
#include "CJOGButton.h"
#include "AppCommands.h"
#include "CMainFrame.h"
#include "CManualTuneDlg.h"
#include "CTuneDlg.h"
#include "CTuneLimitSettingDlg.h"
#include "DriveWindowWaits.h"
#include "FreezeRow.h"
#include "MotionSequence.h"
#include "TapTable.h"
#include "TimedPrompt.h"
#include "TuningSequence.h"

namespace {

class TuningReleaseFreezeTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 265;
  int Port() const override { return kPort; }
  bool Options(sim::MotionOptions&, sim::TuningOptions& o) override {
    o.watchdogMs = 3000;
    return true;
  }
  // The port reopened at the line's baud rate, the drive pacing its replies;
  // the drive has answered a device query on it (a port that never has is
  // taken for a possible plain Modbus peer, with a quiet gap of its own
  // after the first query it leaves unanswered).
  void UseLine(const taptable::Line& line) {
    UseBaud(kPort, line.baud);
    {
      std::lock_guard<CDriveAccessLock> hold(app->Settings().GetOper().Lock());
      int count = 0;
      ASSERT_EQ(1, ReadDeviceBlock(count, app->Settings().GetMaster(), 1, nullptr));
    }
    taptable::PaceLike(drive, line);
  }
  // A row's start: the line, nothing told, the travel-limit dialog shown
  // with its servo on (null after a failed check when it did not go on).
  std::unique_ptr<CTuneLimitSettingDlg> OpenLimitsSwitchedOn(const taptable::Line& line) {
    UseLine(line);
    prompt.shown.clear();
    prompt.at.clear();
    auto limits = std::make_unique<CTuneLimitSettingDlg>(frame->TuneContext(), frame);
    limits->show();
    EXPECT_TRUE(windowwaits::Opened(limits.get()));
    limits->OnServo();
    EXPECT_TRUE(windowwaits::ServoOnShown(limits.get()));
    if (!limits->Session().servoOn) return nullptr;
    return limits;
  }

  TimedPrompt prompt;
};

TEST_F(TuningReleaseFreezeTest, TravelLimitJogReleaseEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("travel limits", line, freezeMs);
      SCOPED_TRACE(what);
      const auto limits = OpenLimitsSwitchedOn(line);
      ASSERT_NE(limits, nullptr);
      QWidget* forward = nullptr;
      for (CJOGButton* b : limits->findChildren<CJOGButton*>())
        if (b->ControlId() != 6715) forward = b;
      ASSERT_NE(forward, nullptr);
      taptable::FreezeRow row{what, &drive, &prompt, forward, limits.get(), 0x301D, {motion}, 0x300B, 0,
                              [&] { return limits->Session().servoOn; }, "通信已断开", [&] {
                                EXPECT_EQ(drive.Registers().Get16(0x3008), 0)
                                    << "the owed servo-off never reached the drive";
                              }};
      taptable::ReleaseInAFreeze(row, freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      limits->reject();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// The travel-limit dialog's servo off clicked inside a freeze
// (StopInAFreeze of FreezeRow.h).
TEST_F(TuningReleaseFreezeTest, TravelLimitServoOffEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("travel limits 使能OFF", line, freezeMs);
      SCOPED_TRACE(what);
      const auto limits = OpenLimitsSwitchedOn(line);
      ASSERT_NE(limits, nullptr);
      QPushButton* servo = nullptr;
      for (QPushButton* b : limits->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8("使能OFF")) servo = b;
      ASSERT_NE(servo, nullptr);
      taptable::StopInAFreeze({what, &drive, &prompt, servo, limits.get(), {{0x3008, 0}, {0x3000, 40}}, "通信已断开"},
                              freezeMs);
      EXPECT_FALSE(limits->Session().servoOn);
      limits->reject();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

// Manual tuning's 停止 clicked inside a freeze while the drive runs its test
// signal (StopInAFreeze of FreezeRow.h): the test command is at 0 once the
// drive answers again, the page shows 运行, and either the drive took the
// stop or the page told the lost link.
TEST_F(TuningReleaseFreezeTest, ManualTuningStopEndsConfirmedOrAsALostLink) {
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kTune));
  CTuneDlg* tune = frame->findChild<CTuneDlg*>();
  ASSERT_NE(tune, nullptr);
  tune->Tabs()->setCurrentIndex(1);
  CManualTuneDlg* manual = tune->ManualPage();
  QPushButton* run = manual->RunButton();
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what = taptable::FreezeCase("manual tuning 停止", line, freezeMs);
      SCOPED_TRACE(what);
      UseLine(line);
      ASSERT_TRUE(motiontest::WaitFor([&] { return manual->DriveIdle(); }, 5000));
      prompt.shown.clear();
      prompt.at.clear();
      QTest::mouseClick(run, Qt::LeftButton);
      ASSERT_TRUE(motiontest::WaitFor([&] { return manual->DriveIdle(); }, 5000));
      ASSERT_EQ(drive.Registers().Get16(0x0532), 1u)
          << (prompt.shown.empty() ? "" : prompt.shown.front().text.toStdString());
      ASSERT_EQ(run->text(), QString::fromUtf8("停止"));
      taptable::StopInAFreeze({what, &drive, &prompt, run, manual, {{0x0532, 0}}, "通信已断开"}, freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_FALSE(manual->Session().running);
      EXPECT_EQ(run->text(), QString::fromUtf8("运行"));
    }
  tune->close();
  ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
}

}  // namespace
