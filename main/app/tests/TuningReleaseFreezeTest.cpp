// The tuning windows' hold-to-run and stop controls inside a drive freeze,
// the program's status poll on the line: the travel-limit JOG's release
// (the rows of FreezeRow.h) and manual tuning's stop. Each ends with the
// drive stopped once it answers again, and either the stop confirmed or
// the lost-link message within about a second of the click.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "AppMotionDriveTest.h"
#include "CModbusRTU2.h"
#include "AppTestSupport.h"
#include "CJOGButton.h"
#include "CMainFrame.h"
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

}  // namespace
