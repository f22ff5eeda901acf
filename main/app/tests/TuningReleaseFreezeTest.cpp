// The tuning windows' hold-to-run and stop controls inside a drive freeze,
// the program's status poll on the line: the travel-limit JOG's release
// (the rows of FreezeRow.h) and manual tuning's stop. Each ends with the
// drive stopped once it answers again, and either the stop confirmed or
// the lost-link message within about a second of the click.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "AppMotionDriveTest.h"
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

  TimedPrompt prompt;
};

TEST_F(TuningReleaseFreezeTest, TravelLimitJogReleaseEndsConfirmedOrAsALostLink) {
  for (const taptable::Line& line : taptable::kFreezeLines)
    for (int freezeMs : taptable::kFreezesMs) {
      const std::string what =
          std::string("travel limits, ") + line.name + ", frozen " + std::to_string(freezeMs) + " ms";
      SCOPED_TRACE(what);
      UseBaud(kPort, line.baud);
      taptable::PaceLike(drive, line);
      prompt.shown.clear();
      prompt.at.clear();
      CTuneLimitSettingDlg limits(frame->TuneContext(), frame);
      limits.show();
      ASSERT_TRUE(windowwaits::Opened(&limits));
      limits.OnServo();
      ASSERT_TRUE(windowwaits::ServoOnShown(&limits));
      QWidget* forward = nullptr;
      for (CJOGButton* b : limits.findChildren<CJOGButton*>())
        if (b->ControlId() != 6715) forward = b;
      ASSERT_NE(forward, nullptr);
      taptable::FreezeRow row{what, &drive, &prompt, forward, &limits, 0x301D, {motion}, 0x300B, 0,
                              [&] { return limits.Session().servoOn; }, "通信已断开", [&] {
                                EXPECT_EQ(drive.Registers().Get16(0x3008), 0)
                                    << "the owed servo-off never reached the drive";
                              }};
      taptable::ReleaseInAFreeze(row, freezeMs);
      ASSERT_FALSE(HasFatalFailure());
      limits.reject();
      ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
    }
}

}  // namespace
