// Quillfen's modeless motion windows on a desk of the size the test runs
// with (the offscreen screen is set from the test's environment): each opens
// centred on the frame once its size is known, lies inside the screen's
// available area, and shows every control whole and uncovered. Pictures of
// each go to the artifacts.
#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QTest>

#include "CMultiMotionTaskSettingDlg.h"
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

}  // namespace
}  // namespace qftest

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
