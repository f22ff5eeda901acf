// Quillfen's modeless motion windows on a desk of the size the test runs
// with (the offscreen screen is set from the test's environment): each opens
// centred on the frame once its size is known, lies inside the screen's
// available area, and shows every control whole and uncovered. Pictures of
// each go to the artifacts.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>

#include "DriveWindowWaits.h"
#include "CEtherCATDeviceScanDlg.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CParamCompareDlg.h"
#include "CPaneStatusBar.h"
#include "CPositionJog.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "LayoutProbe.h"
#include "MotionSequence.h"
#include "QuillfenCommands.h"
#include "QuillfenFixture.h"

namespace qftest {
namespace {

class QuillfenModelessTest : public QuillfenDeskTest {
 protected:
  void Check(QWidget* window, const char* name) {
    layoutprobe::ExpectPlacedAndClear(window, frame.get(), TW_ARTIFACT_DIR, "quillfen", name);
    if (window) window->close();
  }
};

TEST_F(QuillfenModelessTest, MotionWindowsOpenCentredAndWhole) {
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  StartUp();
  auto motion = sim::InstallMotionSequence(seg.Slave(1).Registers());
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPositionJog));
  Check(layoutprobe::ShownWindow<CPositionJog>(), "position-jog");
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kHoming));
  Check(layoutprobe::ShownWindow<CZeroDlg>(), "homing");
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kSpeedJog));
  Check(layoutprobe::ShownWindow<CSpeedJogDlg>(), "speed-jog");
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPresetTasks));
  Check(layoutprobe::ShownWindow<CMultiMotionTaskSettingDlg>(), "preset-tasks");
}

// The scan at start-up: its dialog opens centred on the maximised frame and
// whole; the whole-machine window it opens afterwards lies inside the
// document area, clear of the toolbar and the status bar.
TEST_F(QuillfenModelessTest, ScanDialogAndMachineWindowSitOnTheFrame) {
  frame->showMaximized();
  QTest::qWait(100);
  bool scanned = false;
  frame->m_runScanDialog = [&](ecat::CEtherCATDeviceScanDlg& dialog) {
    dialog.show();
    dialog.OnScan();
    EXPECT_TRUE(windowwaits::Until([&dialog] { return dialog.DriveIdle(); }));
    Check(&dialog, "scan");
    scanned = true;
    return static_cast<int>(QDialog::Accepted);
  };
  StartUp();
  ASSERT_TRUE(scanned);
  auto* machine = layoutprobe::ShownWindow<ecat::CParamCompareDlg>();
  ASSERT_NE(machine, nullptr);
  layoutprobe::ExpectPlacedInsideAndClear(machine, frame->MdiArea(), TW_ARTIFACT_DIR, "quillfen", "machine");
}

}  // namespace
// Quillfen closed with a switched-on position JOG open: the window's close
// writes reach the slave before the network closes, and the exit waits for
// them and no longer.
TEST_F(QuillfenModelessTest, ClosingWithASwitchedOnJogWindowSwitchesTheSlaveOffFirst) {
  StartUp();
  auto motion = sim::InstallMotionSequence(seg.Slave(1).Registers());
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPositionJog));
  auto* jog = layoutprobe::ShownWindow<CPositionJog>();
  ASSERT_NE(jog, nullptr);
  // The servo button takes clicks once the window's start-up read is in.
  ASSERT_TRUE(WaitFor([&] { return jog->Control(CPositionJog::IDC_SERVO)->isEnabled(); }));
  QTest::mouseClick(jog->Control(CPositionJog::IDC_SERVO), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return jog->ServoOn() && seg.Slave(1).Registers().Get16(0x3008) == 1; }))
      << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
  QElapsedTimer t;
  t.start();
  frame->close();
  frame.reset();
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x3008), 0) << "the switch-off did not reach the slave";
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x3000), 0);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x301D), 0);
}

}  // namespace qftest

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
