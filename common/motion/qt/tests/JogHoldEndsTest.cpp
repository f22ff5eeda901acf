// The holds the window or the program ends, not the hand: a modal box of
// another window, another window activated, the window hidden or disabled;
// a press that comes after the hand let go; a press while an edit holds a
// text that is not a number. Every JOG control of the serial motion and
// precision windows ends stopped, on each line of the taps table.
#include <QPushButton>
#include <memory>

#include "CJOGButton.h"
#include "CPositionJog.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CSpeedJogDlg.h"
#include "HoldToRunFixture.h"
#include "SerialDriveLink.h"
#include "TapTable.h"

namespace {

using taptable::kLines;
using taptable::Line;

class JogHoldEndsTest : public HoldToRunTest {
 protected:
  // The rows of the control on the line: the holds ended by the window or
  // the program, the late press, the press with an edit holding a bad number.
  static void Rows(const taptable::HoldTarget& hold, const std::string& where) {
    taptable::EndEachHold(hold, where);
    taptable::PressWhileEachEditHoldsABadNumber(hold, where);
  }
};

TEST_F(JogHoldEndsTest, SpeedJog) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto* dlg = new CSpeedJogDlg(m_target, MotionForm::kSerial);
    m_window.reset(dlg);
    dlg->show();
    Settle(dlg);
    Click(dlg->Control(CSpeedJogDlg::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << line.name << " " << LastText().toStdString();
    for (int id : {CSpeedJogDlg::IDC_FORWARD, CSpeedJogDlg::IDC_REVERSE})
      Rows(taptable::SerialHold(m_sim, dlg->Control(id), 0x1406,
                                [&](const std::string& what) { ExpectStopped(dlg, 0x1406, 0, what); }),
           std::string("speed JOG ") + (id == CSpeedJogDlg::IDC_FORWARD ? "forward, " : "reverse, ") + line.name);
    EXPECT_TRUE(dlg->ServoOn()) << line.name;
    Close(dlg);
  }
}

TEST_F(JogHoldEndsTest, PositionJog) {
  for (const Line& line : kLines) {
    UseLine(line);
    auto* dlg = new CPositionJog(m_target, MotionForm::kSerial);
    m_window.reset(dlg);
    dlg->show();
    Settle(dlg);
    Click(dlg->Control(CPositionJog::IDC_SERVO));
    ASSERT_TRUE(dlg->ServoOn()) << line.name << " " << LastText().toStdString();
    for (int id : {CPositionJog::IDC_JOG_FORWARD, CPositionJog::IDC_JOG_REVERSE})
      Rows(taptable::SerialHold(m_sim, dlg->Control(id), id == CPositionJog::IDC_JOG_FORWARD ? 0x301D : 0x300C,
                                [&](const std::string& what) { ExpectStopped(dlg, 0x300B, 0, what); }),
           std::string("position JOG ") + (id == CPositionJog::IDC_JOG_FORWARD ? "forward, " : "reverse, ") +
               line.name);
    EXPECT_TRUE(dlg->ServoOn()) << line.name;
    Close(dlg);
  }
}

TEST_F(JogHoldEndsTest, PrecisionPage) {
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
    for (const char* name : {"c6716", "c6715"})
      Rows(taptable::SerialHold(m_sim, page->findChild<CJOGButton*>(name), 0x301D,
                                [&](const std::string& what) { ExpectStopped(page, 0x300B, 0, what); }),
           std::string("precision page ") + (name == std::string("c6716") ? "forward, " : "reverse, ") + line.name);
    EXPECT_TRUE(page->ServoIsOn()) << line.name;
    m_window.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(5000));
  }
}

}  // namespace
