// The JOG buttons of the program's travel-limit dialog and inertia window,
// with the program's status poll on the line, when the window or the
// program ends the hold and not the hand: a modal box of another window,
// another window activated, the window hidden or disabled; a press that
// comes after the hand let go; a press while an edit holds a text that is
// not a number. Each ends stopped, on each line of the taps table.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "AppCommands.h"
#include "AppMotionDriveTest.h"
#include "AppTestSupport.h"
#include "CInertiaIdentifyDlg.h"
#include "CJOGButton.h"
#include "CMainFrame.h"
#include "CScriptedPrompt.h"
#include "DriveWindowWaits.h"
#include "CTuneLimitSettingDlg.h"
#include "MotionSequence.h"
#include "TapTable.h"
#include "TuningSequence.h"

namespace {

class TuningHoldEndsTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 262;
  int Port() const override { return kPort; }
  bool Options(sim::MotionOptions&, sim::TuningOptions& o) override {
    o.watchdogMs = 3000;  // a keep-alive late on a busy machine does not stop the axis
    return true;
  }
  static void Rows(const taptable::HoldTarget& hold, const std::string& where) {
    taptable::EndEachHold(hold, where);
    taptable::PressWhileEachEditHoldsABadNumber(hold, where);
  }

  CScriptedPrompt prompt;
};

TEST_F(TuningHoldEndsTest, TravelLimitAndInertiaJogButtons) {
  for (const taptable::Line& line : taptable::kLines) {
    UseBaud(kPort, line.baud);
    taptable::PaceLike(drive, line);
    {
      CTuneLimitSettingDlg limits(frame->TuneContext(), frame);
      limits.show();
      ASSERT_TRUE(windowwaits::Opened(&limits)) << line.name;
      limits.OnServo();
      ASSERT_TRUE(windowwaits::ServoOnShown(&limits)) << line.name;
      for (CJOGButton* b : limits.findChildren<CJOGButton*>())
        Rows(taptable::SerialHold(drive, b, b->ControlId() == 6715 ? 0x300C : 0x301D,
                                  [&](const std::string& what) {
                                    taptable::ExpectStopped(drive, motion, [&] { return limits.DriveIdle(); }, 0x300B,
                                                            0, what);
                                  }),
             "travel limits, " + b->text().toStdString() + ", " + line.name);
      EXPECT_TRUE(limits.Session().servoOn) << line.name;
      limits.reject();
    }
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kInertia));
    auto* inertia = frame->findChild<CInertiaIdentifyDlg*>();
    ASSERT_NE(inertia, nullptr);
    ASSERT_TRUE(windowwaits::Opened(inertia)) << line.name;
    inertia->OnServo();
    ASSERT_TRUE(windowwaits::ServoOnShown(inertia))
        << line.name << " " << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    for (CJOGButton* b : inertia->findChildren<CJOGButton*>()) {
      // The JOG word of the press (17 or 33) and, at rest, 1 under the keep-alive.
      taptable::HoldTarget hold = taptable::SerialHold(drive, b, 0x200A, [&](const std::string& what) {
        taptable::ExpectStopped(
            drive, motion, [&] { return inertia->DriveIdle() && drive.Registers().Get16(0x200A) == 1; }, 0x200A, 1,
            what);
      });
      hold.pressWritten = [this](size_t since) {
        const auto log = drive.RequestLog();
        for (size_t i = since; i < log.size(); ++i)
          if (log[i].function == 0x06 && log[i].address == 0x200A && !log[i].values.empty() &&
              (log[i].values[0] == 17 || log[i].values[0] == 33))
            return true;
        return false;
      };
      Rows(hold, "inertia, " + b->text().toStdString() + ", " + line.name);
    }
    EXPECT_TRUE(inertia->Session().servoOn) << line.name;
    inertia->OnServo();
    inertia->close();
    ASSERT_TRUE(WaitFor([&] { return frame->findChildren<CInertiaIdentifyDlg*>().isEmpty(); }, 3000)) << line.name;
  }
}

}  // namespace
