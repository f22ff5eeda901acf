// The gantry's JOG controls when the window or the program ends the hold,
// not the hand: a modal box of another window, another window activated,
// the window hidden or disabled; a press that comes after the hand let go;
// a press while an edit holds a text that is not a number. The gantry
// position JOG, the run direction step's JOG of either axis and the inertia
// step's JOG end stopped, on each line of the taps table.
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <memory>

#include "CGantryIntertiaSettingChildDlg.h"
#include "CGantryPositionJogDlg.h"
#include "CGantryRunDirectionSettingChildDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "GantryWizardFixture.h"
#include "InterfaceSetpChange.h"
#include "TapTable.h"

namespace {

using taptable::kLines;
using taptable::Line;
using Direction = CGantryRunDirectionSettingChildDlg;
using Inertia = CGantryIntertiaSettingChildDlg;

struct StepHost : InterfaceSetpChange {
  void ChangeStep(int) override {}
};

class GantryHoldEndsTest : public GantryWizardFixture {
 protected:
  // A press's write seen at the master after the mark: of reg, with a value v accepts.
  taptable::HoldTarget Hold(QWidget* button, uint16_t reg, std::function<bool(uint32_t)> v,
                            std::function<void(const std::string&)> stopped) {
    taptable::HoldTarget t;
    t.button = button;
    t.mark = [this] { return m_sim.RequestLog().size(); };
    t.pressWritten = [this, reg, v](size_t since) {
      const auto log = m_sim.RequestLog();
      for (size_t i = since; i < log.size(); ++i) {
        const auto& r = log[i];
        if (r.address != reg || r.values.empty()) continue;
        if (r.function == 0x06 && v(r.values[0])) return true;
        if (r.function == 0x10 && r.values.size() == 2 && v((uint32_t(r.values[0]) << 16) | r.values[1])) return true;
      }
      return false;
    };
    t.expectStopped = std::move(stopped);
    return t;
  }
  static void Rows(const taptable::HoldTarget& hold, const std::string& where) {
    taptable::EndEachHold(hold, where);
    taptable::PressWhileEachEditHoldsABadNumber(hold, where);
  }
  StepHost m_host;
};

TEST_F(GantryHoldEndsTest, GantryPositionJog) {
  auto shared = SharedLink();
  for (const Line& line : kLines) {
    UseLine(line);
    auto d = std::make_unique<CGantryPositionJogDlg>(shared, &m_host, m_context.masterMotion);
    d->resize(1000, 720);
    d->show();
    Settle(d.get());  // its opening reads in
    Click(d->Control(CGantryPositionJogDlg::IDC_SERVO));
    ASSERT_TRUE(d->ServoOn()) << line.name << " " << LastText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return d->SyncStep() == 2; })) << line.name;
    for (int id : {CPositionJog::IDC_JOG_FORWARD, CPositionJog::IDC_JOG_REVERSE}) {
      const std::string where =
          std::string("gantry position JOG ") + (id == CPositionJog::IDC_JOG_FORWARD ? "forward, " : "reverse, ") + line.name;
      Rows(taptable::SerialHold(m_sim, d->Control(id), id == CPositionJog::IDC_JOG_FORWARD ? 0x301D : 0x300C,
                                [&](const std::string& what) {
                                  taptable::ExpectStopped(m_sim, m_motion, [&] { return d->DriveIdle(); }, 0x300B, 0, what);
                                }),
           where);
    }
    EXPECT_TRUE(d->ServoOn()) << line.name;
    d->close();
    d.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << line.name;
  }
}

TEST_F(GantryHoldEndsTest, RunDirectionStepOfEitherAxis) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto w = OpenWizard(2);
    auto* page = dynamic_cast<Direction*>(w->Page(2));
    ASSERT_NE(page, nullptr);
    for (bool master : {false, true}) {
      Click(page->Control(master ? Direction::IDC_MASTER : Direction::IDC_SLAVE));
      page->ControlAs<QLineEdit>(Direction::IDC_SPEED)->setText("75");
      Click(page->Control(Direction::IDC_ENABLE));
      ASSERT_EQ(page->GetStepStatus(), 1) << line.name << " " << LastText().toStdString();
      sim::RegisterMap& registers = master ? Master() : Slave();
      const auto motion = master ? m_motion : sim::SlaveMotion(m_gantry);
      // The press's speed: on the master directly, to the slave through the pass-through.
      for (int id : {Direction::IDC_FORWARD, Direction::IDC_REVERSE})
        Rows(Hold(page->Control(id), master ? 0x1406 : GantryLink::kData, [](uint32_t v) { return v == 75; },
                  [&](const std::string& what) {
                    taptable::ExpectStopped(registers, motion, [&] { return page->DriveIdle(); }, 0x1406, 0, what);
                  }),
             std::string("run direction step, ") + (master ? "master " : "slave ") +
                 (id == Direction::IDC_FORWARD ? "forward, " : "reverse, ") + line.name);
      EXPECT_EQ(page->GetStepStatus(), 1) << line.name << " " << LastText().toStdString();
      Click(page->Control(Direction::IDC_ENABLE));
      ASSERT_TRUE(WaitFor([&] { return page->DriveIdle() && registers.Get16(0x2000) == 65; })) << line.name;
    }
    w.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << line.name;
  }
}

TEST_F(GantryHoldEndsTest, InertiaStep) {
  Master().Set16(0x3031, 250);
  for (const Line& line : kLines) {
    UseLine(line);
    auto w = OpenWizard(3);
    auto* page = dynamic_cast<Inertia*>(w->Page(3));
    ASSERT_NE(page, nullptr);
    page->ControlAs<QLineEdit>(Inertia::IDC_SPEED)->setText("400");
    Click(page->Control(Inertia::IDC_ENABLE));
    ASSERT_EQ(page->GetStepStatus(), 1) << line.name << " " << LastText().toStdString();
    // The press's JOG word (17 or 33) written by the estimation's pass; at
    // rest the pass writes 1.
    for (int id : {Inertia::IDC_FORWARD, Inertia::IDC_REVERSE})
      Rows(Hold(page->Control(id), 0x200A, [](uint32_t v) { return v == 17 || v == 33; },
                [&](const std::string& what) {
                  taptable::ExpectStopped(
                      Master(), m_motion, [&] { return page->DriveIdle() && Master().Get16(0x200A) == 1; }, 0x200A, 1,
                      what);
                }),
           std::string("inertia step ") + (id == Inertia::IDC_FORWARD ? "forward, " : "reverse, ") + line.name);
    EXPECT_EQ(page->GetStepStatus(), 1) << line.name << " " << LastText().toStdString();
    w.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << line.name;
  }
}

}  // namespace
