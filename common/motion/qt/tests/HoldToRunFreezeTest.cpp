// Every hold-to-run and stop control of the serial windows inside a drive
// freeze (the rows of FreezeRow.h): the release, the servo-offs and the
// homing stops clicked while the drive answers nothing, for 1 to 3 s. Each
// row ends with the axis still, and either the stop confirmed or the window
// off with its lost-link message within about a second.
#include <QPushButton>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "CJOGButton.h"
#include "CPositionJog.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "FreezeRow.h"
#include "HoldToRunFixture.h"
#include "SerialDriveLink.h"
#include "TapTable.h"
#include "TimedPrompt.h"

namespace {

using taptable::Line;

// The freeze rows' windows, the precision page's on its own link; the
// window goes before the link it drives, also when a check fails.
class HoldToRunFreezeTest : public HoldToRunTest {
 protected:
  void SetUp() override {
    HoldToRunTest::SetUp();
    m_sim.Registers().Set16(0x0031, 1000);  // the precision page's linear axis: 1000 counts per mm
  }
  void TearDown() override {
    m_window.reset();
    CDriveCommands::DrainReleased(8000);
    HoldToRunTest::TearDown();
  }
  // Every freeze line and time for each of windows (each with its name and
  // open(), which shows it switched on as m_window and gives the control of
  // the row, null when it did not switch on): row(window, the row's name,
  // the control, freezeMs); the window closes after its row.
  template <class Window, size_t N>
  void ForEachFreeze(const Window (&windows)[N], TimedPrompt& prompt,
                     const std::type_identity_t<std::function<void(const Window&, const std::string&, QWidget*, int)>>& row) {
    for (const Line& line : taptable::kFreezeLines)
      for (const Window& win : windows)
        for (int freezeMs : taptable::kFreezesMs) {
          const std::string what = taptable::FreezeCase(win.name, line, freezeMs);
          SCOPED_TRACE(what);
          BeginFreezeRow(line, prompt);
          QWidget* control = win.open();
          ASSERT_NE(control, nullptr) << (prompt.shown.empty() ? std::string() : prompt.shown.back().text.toStdString());
          row(win, what, control, freezeMs);
          ASSERT_FALSE(HasFatalFailure());
          m_window.reset();
          ASSERT_TRUE(CDriveCommands::DrainReleased(8000));
        }
  }

  precision::SerialDriveLink m_link{&m_oper};
};

// The release inside a drive freeze (the rows of FreezeRow.h) on the JOG
// windows of one drive.
TEST_F(HoldToRunFreezeTest, AReleaseInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  struct Window {
    const char* name;
    // The window switched on, shown as m_window; its forward JOG button.
    std::function<QWidget*()> open;
    std::function<bool()> on;  // the window shows the servo on
    uint16_t jogRegister;      // the JOG command and its stop value
    uint32_t jogStop;
    uint16_t servoRegister;  // the servo-off after a lost link
    uint32_t servoOff;
    uint16_t firstPressWrite;
    const char* lostText;  // the window's lost-link message
  };
  CDriveWindow* drive = nullptr;  // the window's drive side
  const Window windows[] = {
      {"position JOG",
       [&]() -> QWidget* {
         CPositionJog* d = OpenPositionJogSwitchedOn();
         drive = d;
         return d ? d->Control(CPositionJog::IDC_JOG_FORWARD) : nullptr;
       },
       [&] { return static_cast<CPositionJog*>(m_window.get())->ServoOn(); }, 0x300B, 0, 0x3008, 0, 0x301D, "通信已断开"},
      {"speed JOG",
       [&]() -> QWidget* {
         CSpeedJogDlg* d = OpenSpeedJogSwitchedOn();
         drive = d;
         return d ? d->Control(CSpeedJogDlg::IDC_FORWARD) : nullptr;
       },
       [&] { return static_cast<CSpeedJogDlg*>(m_window.get())->ServoOn(); }, 0x1406, 0, 0x2000, 0x41, 0x1406, "通信已断开"},
      {"precision page",
       [&]() -> QWidget* {
         CPrecisionMeasureDlg* page = OpenPrecisionPageSwitchedOn(m_link, "precision page");
         drive = page;
         if (!page) return nullptr;
         // The keep-alive holds the positioning mode from the first JOG on.
         auto* fwd = page->findChild<CJOGButton*>("c6716");
         Tap(fwd, 0, 0x301D);
         EXPECT_TRUE(WaitFor([&] { return m_sim.Registers().Get16(0x3000) == 60 && page->DriveIdle(); }));
         return fwd;
       },
       [&] { return static_cast<CPrecisionManageDlg*>(m_window.get())->MeasurePage()->ServoIsOn(); }, 0x300B, 0,
       0x3008, 0, 0x301D, "通信已断开，已停止运行"},
  };
  ForEachFreeze(windows, prompt, [&](const Window& win, const std::string& what, QWidget* jog, int freezeMs) {
    taptable::FreezeRow row{what, &m_sim, &prompt, jog, drive, win.firstPressWrite, {m_motion},
                            win.jogRegister, win.jogStop, win.on, win.lostText, [&] {
                              EXPECT_EQ(m_sim.Registers().Get16(win.servoRegister), win.servoOff)
                                  << "the owed servo-off never reached the drive";
                            }, {win.servoRegister, static_cast<uint16_t>(win.servoOff)}};
    taptable::ReleaseInAFreeze(row, freezeMs);
  });
}

// The servo-off buttons clicked inside a drive freeze (StopInAFreeze of
// FreezeRow.h): each ends with its writes at the drive once it answers
// again and, the drive frozen, with the window's lost-link message within
// about a second of the click.
TEST_F(HoldToRunFreezeTest, AServoOffInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  struct Window {
    const char* name;
    // The window switched on, shown as m_window; its servo-off button.
    std::function<QWidget*()> open;
    std::vector<std::pair<uint16_t, uint16_t>> atDrive;
    const char* lostText;
  };
  CDriveWindow* drive = nullptr;
  const Window windows[] = {
      {"position JOG 使能OFF",
       [&]() -> QWidget* {
         CPositionJog* d = OpenPositionJogSwitchedOn();
         drive = d;
         return d ? d->Control(CPositionJog::IDC_SERVO) : nullptr;
       },
       {{0x3008, 0}, {0x3000, 40}}, "通信已断开"},
      {"speed JOG switch-off",
       [&]() -> QWidget* {
         CSpeedJogDlg* d = OpenSpeedJogSwitchedOn();
         drive = d;
         return d ? d->Control(CSpeedJogDlg::IDC_SERVO) : nullptr;
       },
       {{0x2000, 0x41}}, "通信已断开"},
      {"precision page servo off",
       [&]() -> QWidget* {
         CPrecisionMeasureDlg* page = OpenPrecisionPageSwitchedOn(m_link, "precision page");
         drive = page;
         return page ? page->findChild<QPushButton*>("c6797") : nullptr;
       },
       {{0x3008, 0}, {0x3000, 40}}, "通信已断开，已停止运行"},
      {"homing window 使能OFF",
       [&]() -> QWidget* {
         CZeroDlg* d = OpenHomingSwitchedOn();
         drive = d;
         return d ? d->Control(CZeroDlg::IDC_SERVO) : nullptr;
       },
       {{0x302E, 0}, {0x3008, 0}, {0x3000, 40}}, "通信已断开"},
  };
  ForEachFreeze(windows, prompt, [&](const Window& win, const std::string& what, QWidget* off, int freezeMs) {
    QTest::qWait(300);  // under the keep-alive
    taptable::StopInAFreeze({what, &m_sim, &prompt, off, drive, win.atDrive, win.lostText}, freezeMs);
  });
}

// A homing's stop (停止回零) clicked inside a drive freeze while the axis
// homes (HomingStopInAFreeze of FreezeRow.h): the homing command at 0 and
// the axis still once the drive answers again; a stop the drive did not
// take ends with the window off, its servo-off at the drive.
TEST_F(HoldToRunFreezeTest, AHomingStopInADriveFreezeEndsConfirmedOrAsALostLink) {
  TimedPrompt prompt;  // in place of the fixture's while it lives
  struct Window {
    const char* name;
    // The window switched on, shown as m_window; its homing button.
    std::function<QWidget*()> open;
    std::function<bool()> on;  // the window shows the servo on
    const char* lostText;
  };
  CDriveWindow* drive = nullptr;
  const Window windows[] = {
      {"homing window 停止回零",
       [&]() -> QWidget* {
         CZeroDlg* d = OpenHomingSwitchedOn();
         drive = d;
         return d ? d->Control(CZeroDlg::IDC_HOMING) : nullptr;
       },
       [&] { return static_cast<CZeroDlg*>(m_window.get())->ServoOn(); }, "通信已断开"},
      {"precision page 停止回零",
       [&]() -> QWidget* {
         CPrecisionMeasureDlg* page = OpenPrecisionPageSwitchedOn(m_link, "precision page");
         drive = page;
         return page ? page->findChild<QPushButton*>("c6802") : nullptr;
       },
       [&] { return static_cast<CPrecisionManageDlg*>(m_window.get())->MeasurePage()->ServoIsOn(); },
       "通信已断开，已停止运行"},
  };
  ForEachFreeze(windows, prompt, [&](const Window& win, const std::string& what, QWidget* homing, int freezeMs) {
    QTest::qWait(300);  // under the keep-alive
    const bool lost = taptable::HomingStopInAFreeze({what, &m_sim, &prompt, homing, drive, {}, win.lostText},
                                                    m_motion, freezeMs);
    EXPECT_NE(win.on(), lost) << (lost ? "told, yet shown on" : "switched off without a word");
    if (lost) EXPECT_EQ(m_sim.Registers().Get16(0x3008), 0) << "the owed servo-off never reached the drive";
  });
}

}  // namespace
