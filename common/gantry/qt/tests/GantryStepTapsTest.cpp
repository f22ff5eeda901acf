// The gantry wizard's hold-to-run steps tapped as users tap: the run
// direction's JOG of either axis and the inertia estimation's JOG of the
// master, on a slow and a fast line with replies paced to the line time,
// and with replies 60 ms late. Whatever the tap, the JOG register of the
// axis ends at its stop value, that axis is still, and the page shows the
// axis on and at rest; a switch-off clicked while other work of the page
// runs is not refused.
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <mutex>

#include "CGantryIntertiaSettingChildDlg.h"
#include "CGantryRunDirectionSettingChildDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CJOGButton.h"
#include "CModbusRTU2.h"
#include "GantryWizardFixture.h"
#include "LinkOperations.h"
#include "SpeedJogSequence.h"
#include "TapTable.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

using taptable::kInFlight;
using taptable::kLines;
using taptable::kTaps;
using taptable::Line;
using Direction = CGantryRunDirectionSettingChildDlg;
using Inertia = CGantryIntertiaSettingChildDlg;

class GantryStepTapsTest : public GantryWizardFixture {
 protected:
  // A write that has reached the master after the first `since` requests:
  // of reg, with value (a 32-bit write's combined value).
  bool Written(size_t since, uint16_t reg, const std::function<bool(uint32_t)>& value) const {
    const auto log = m_sim.RequestLog();
    for (size_t i = since; i < log.size(); ++i) {
      const auto& r = log[i];
      if (r.address != reg || r.values.empty()) continue;
      if (r.function == 0x06 && value(r.values[0])) return true;
      if (r.function == 0x10 && r.values.size() == 2 && value((uint32_t(r.values[0]) << 16) | r.values[1])) return true;
    }
    return false;
  }
  // Presses the button and lets it go as the tap says; inFlight tells when
  // the press's write is on its way (its first part has reached the master).
  void Tap(QWidget* button, int holdMs, const std::function<bool(size_t since)>& inFlight) {
    const size_t before = m_sim.RequestLog().size();
    QTest::mousePress(button, Qt::LeftButton);
    if (holdMs == kInFlight) EXPECT_TRUE(WaitFor([&] { return inFlight(before); }, 3000));
    else if (holdMs > 0) QTest::qWait(holdMs);
    QTest::mouseRelease(button, Qt::LeftButton);
  }
  // Clicks `stop` while the work that `other` starts is waited for.
  static void ClickDuring(QWidget* other, QWidget* stop) {
    QTimer::singleShot(5, stop, [stop] { static_cast<QAbstractButton*>(stop)->click(); });
    static_cast<QAbstractButton*>(other)->click();
  }
};

TEST_F(GantryStepTapsTest, RunDirectionJogOfEitherAxisStopsAfterEveryTap) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto w = OpenWizard(2);
    auto* page = dynamic_cast<Direction*>(w->Page(2));
    ASSERT_NE(page, nullptr);
    for (bool master : {false, true}) {
      const std::string axis = master ? "master" : "slave";
      Click(page->Control(master ? Direction::IDC_MASTER : Direction::IDC_SLAVE));
      page->ControlAs<QLineEdit>(Direction::IDC_SPEED)->setText("75");
      Click(page->Control(Direction::IDC_ENABLE));
      ASSERT_EQ(page->GetStepStatus(), 1) << line.name << ", " << axis << " " << LastText().toStdString();
      sim::RegisterMap& registers = master ? Master() : Slave();
      const auto motion = master ? m_motion : sim::SlaveMotion(m_gantry);
      // The press's speed write: on the master directly, to the slave
      // through the pass-through (its value written, the command not yet).
      const auto inFlight = [&](size_t since) {
        return Written(since, master ? 0x1406 : GantryLink::kData, [](uint32_t v) { return v == 75; });
      };
      for (int id : {Direction::IDC_FORWARD, Direction::IDC_REVERSE})
        for (int tap : kTaps) {
          const std::string what = taptable::Case(line, tap) + ", " + axis +
                                   (id == Direction::IDC_FORWARD ? ", forward" : ", reverse");
          Tap(page->Control(id), tap, inFlight);
          taptable::ExpectStopped(registers, motion, [&] { return page->DriveIdle(); }, 0x1406, 0, what);
          EXPECT_EQ(page->JogState(), speedjog::kOn) << what;
          EXPECT_EQ(page->GetStepStatus(), 1) << what << " " << LastText().toStdString();
          EXPECT_TRUE(page->Control(id)->isEnabled()) << what;
          EXPECT_EQ(page->Text(Direction::IDC_ENABLE), U("使能OFF")) << what;
        }
      // Switched off while the direction's write is waited for: not refused.
      ClickDuring(page->Control(master ? Direction::IDC_WRITE_MASTER : Direction::IDC_WRITE_SLAVE),
                  page->Control(Direction::IDC_ENABLE));
      ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && registers.Get16(0x2000) == 65; }))
          << line.name << ", " << axis << ": the switch-off was refused";
      EXPECT_EQ(page->GetStepStatus(), 0) << line.name << ", " << axis;
      EXPECT_TRUE(WaitFor([&] { return page->Text(Direction::IDC_ENABLE) == U("使能ON"); }, 1000)) << line.name;
      EXPECT_FALSE(page->Control(Direction::IDC_FORWARD)->isEnabled()) << line.name << ", " << axis;
      EXPECT_TRUE(page->Control(Direction::IDC_SPEED)->isEnabled()) << line.name << ", " << axis;
    }
    w.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << line.name;
  }
}

TEST_F(GantryStepTapsTest, InertiaJogStopsAfterEveryTap) {
  Master().Set16(0x3031, 250);
  for (const Line& line : kLines) {
    UseLine(line);
    auto w = OpenWizard(3);
    auto* page = dynamic_cast<Inertia*>(w->Page(3));
    ASSERT_NE(page, nullptr);
    page->ControlAs<QLineEdit>(Inertia::IDC_SPEED)->setText("400");
    Click(page->Control(Inertia::IDC_ENABLE));
    ASSERT_EQ(page->GetStepStatus(), 1) << line.name << " " << LastText().toStdString();
    // The press's JOG word (17 or 33) written by the estimation's pass.
    const auto inFlight = [&](size_t since) {
      return Written(since, 0x200A, [](uint32_t v) { return v == 17 || v == 33; });
    };
    for (int id : {Inertia::IDC_FORWARD, Inertia::IDC_REVERSE})
      for (int tap : kTaps) {
        const std::string what = taptable::Case(line, tap) + (id == Inertia::IDC_FORWARD ? ", forward" : ", reverse");
        Tap(page->Control(id), tap, inFlight);
        // The estimation goes on with the resting word (1), never the JOG's.
        taptable::ExpectStopped(
            Master(), m_motion, [&] { return page->DriveIdle() && Master().Get16(0x200A) == 1; }, 0x200A, 1, what);
        EXPECT_EQ(page->Session().jogState.load(), 0) << what;
        EXPECT_EQ(page->GetStepStatus(), 1) << what << " " << LastText().toStdString();
        EXPECT_TRUE(page->Control(id)->isEnabled()) << what;
        EXPECT_EQ(page->Text(Inertia::IDC_ENABLE), U("使能OFF")) << what;
      }
    // Switched off while the ratio's download is waited for: not refused.
    m_prompt.shown.clear();
    ClickDuring(page->Control(Inertia::IDC_DOWNLOAD), page->Control(Inertia::IDC_ENABLE));
    ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && Master().Get16(0x200A) == 65; }))
        << line.name << ": the switch-off was refused";
    EXPECT_EQ(page->GetStepStatus(), 0) << line.name;
    EXPECT_TRUE(WaitFor([&] { return page->Text(Inertia::IDC_ENABLE) == U("使能ON"); }, 1000)) << line.name;
    EXPECT_FALSE(page->Control(Inertia::IDC_FORWARD)->isEnabled()) << line.name;
    EXPECT_TRUE(WasShown("惯量比更新成功！")) << line.name << " " << LastText().toStdString();
    w.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << line.name;
  }
}

}  // namespace
