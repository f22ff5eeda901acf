#pragma once
// The serial windows with hold-to-run and stop controls against the
// simulated drive, on the lines of the taps table.
#include <QPushButton>
#include <memory>
#include <string>

#include "CModbusRTU2.h"
#include "CMotionDialog.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "TimedPrompt.h"
#include "CJOGButton.h"
#include "CPrecisionManageDlg.h"
#include "CPrecisionMeasureDlg.h"
#include "CompensationSequence.h"
#include "MotionDialogFixture.h"
#include "SerialDriveLink.h"
#include "TapTable.h"
#include "TempDir.h"

class HoldToRunTest : public MotionDialogFixture {
 protected:
  void SetUp() override {
    sim::InstallCompensationSequence(m_sim.Registers());
    MotionDialogFixture::SetUp();
  }
  void TearDown() override {
    m_window.reset();
    MotionDialogFixture::TearDown();
  }
  // The port reopened at the line's baud rate, the drive pacing its replies.
  // As the program's connect leaves it: the drive has answered a device
  // query on it (a port that never has is taken for a possible plain Modbus
  // peer, with a quiet gap after a query it leaves unanswered).
  void UseLine(const taptable::Line& line) {
    ClosePort(&m_oper);
    ASSERT_EQ(1, OpenComPort(kPort, &m_master, line.baud, 0, 2));
    int count = 0;
    ASSERT_EQ(1, ReadDeviceBlock(count, &m_master, 1, nullptr));
    taptable::PaceLike(m_sim, line);
  }
  bool WaitForWriteTo(uint16_t reg, size_t since) { return taptable::WaitForWriteTo(m_sim, reg, since); }
  void Tap(QWidget* button, int holdMs, uint16_t firstWrite) { taptable::Tap(m_sim, button, holdMs, firstWrite); }
  // The window's commands done, then the axis watched for a while.
  void ExpectStopped(QWidget* window, uint16_t reg, uint32_t stopValue, const std::string& what) {
    auto* page = qobject_cast<CPrecisionMeasureDlg*>(window);
    const auto idle = [&] { return page ? page->DriveIdle() : static_cast<CMotionDialog*>(window)->DriveIdle(); };
    taptable::ExpectStopped(m_sim, m_motion, idle, reg, stopValue, what);
  }
  static std::string Case(const taptable::Line& line, int tap) { return taptable::Case(line, tap); }
  // The single-register writes that reached the drive after its first `since` requests.
  motiontest::Writes WritesSince(size_t since) const {
    motiontest::Writes out;
    const auto log = m_sim.RequestLog();
    for (size_t i = since; i < log.size(); ++i)
      if (log[i].function == 0x06 && !log[i].values.empty()) out.push_back({log[i].address, log[i].values[0]});
    return out;
  }

  // The linear precision window on link, shown as m_window, its
  // measurement page switched on; null (after a failed check) when it is not.
  CPrecisionMeasureDlg* OpenPrecisionPageSwitchedOn(precision::SerialDriveLink& link, const std::string& what) {
    PrecisionTarget t;
    t.drive = &link;
    t.kind = precision::AxisKind::Linear;
    t.settingsPath = m_dir.File("Correct.ini");
    auto* window = new CPrecisionManageDlg(t);
    m_window.reset(window);
    window->resize(980, 800);
    window->show();
    CPrecisionMeasureDlg* page = window->MeasurePage();
    auto* servo = page->findChild<QPushButton*>("c6797");
    EXPECT_TRUE(servo && page->findChild<CJOGButton*>("c6716")) << what;
    if (!servo) return nullptr;
    // The page takes the click once its start-up reads are in; the servo
    // shows on once the servo-on has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return servo->isEnabled(); }, 8000)) << what;
    servo->click();
    QTest::qWaitFor([&] { return servo->isEnabled(); }, 8000);
    EXPECT_TRUE(page->ServoIsOn()) << what << " " << LastText().toStdString();
    return page->ServoIsOn() ? page : nullptr;
  }

  // A freeze row's start: the line, no stop left at the drive, nothing told.
  void BeginFreezeRow(const taptable::Line& line, TimedPrompt& prompt) {
    UseLine(line);
    ClearStops();
    prompt.shown.clear();
    prompt.at.clear();
  }
  // The JOG windows shown as m_window and switched on; null when the servo
  // did not go on.
  CPositionJog* OpenPositionJogSwitchedOn() {
    auto* d = new CPositionJog(m_target, MotionForm::kSerial);
    m_window.reset(d);
    d->show();
    Settle(d);
    Click(d->Control(CPositionJog::IDC_SERVO));
    return d->ServoOn() ? d : nullptr;
  }
  CSpeedJogDlg* OpenSpeedJogSwitchedOn() {
    auto* d = new CSpeedJogDlg(m_target, MotionForm::kSerial);
    m_window.reset(d);
    d->show();
    Settle(d);
    Click(d->Control(CSpeedJogDlg::IDC_SERVO));
    return d->ServoOn() ? d : nullptr;
  }

  // The homing window shown as m_window with its servo on; null when it did not go on.
  CZeroDlg* OpenHomingSwitchedOn() {
    auto& r = m_sim.Registers();
    r.Set16(0x132D, static_cast<uint16_t>(-53));
    r.Set16(0x132E, 200);
    r.Set16(0x1331, 1234);
    UseOffsetTypeParameter();
    auto* d = new CZeroDlg(m_target, MotionForm::kSerial);
    m_window.reset(d);
    d->show();
    Settle(d);
    Click(d->Control(CZeroDlg::IDC_SERVO));
    return d->ServoOn() ? d : nullptr;
  }

  std::unique_ptr<QWidget> m_window;
  TempDir m_dir;
};
