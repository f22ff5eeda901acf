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

class QuillfenModelessTest : public QuillfenTest {
 protected:
  void SetUp() override {
    const QSize desk = QGuiApplication::primaryScreen()->size();
    if (desk.width() < 1280 || desk.height() < 800)
      GTEST_SKIP() << "runs on the desk sizes its configurations give (1280x800 and up)";
    QuillfenTest::SetUp();
  }

  template <class D>
  D* Opened() {
    D* found = nullptr;
    WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) found = d;
      return found != nullptr;
    });
    return found;
  }

  void Check(QWidget* window, const char* name) {
    ASSERT_NE(window, nullptr) << name;
    QTest::qWait(300);
    SCOPED_TRACE(name);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect outer = window->frameGeometry();
    if (outer.height() < screen.height() - 2 && outer.width() < screen.width() - 2) {
      const QPoint offset = outer.center() - frame->frameGeometry().center();
      EXPECT_LE(std::abs(offset.x()), 2) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
      EXPECT_LE(std::abs(offset.y()), 2) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    }
    layoutprobe::ExpectWindowClear(window, name);
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(window->grab().save(
        QString("%1/quillfen-%2-%3x%4.png").arg(TW_ARTIFACT_DIR, name).arg(screen.width()).arg(screen.height())));
    window->close();
  }
};

TEST_F(QuillfenModelessTest, MotionWindowsOpenCentredAndWhole) {
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  StartUp();
  auto motion = sim::InstallMotionSequence(seg.Slave(1).Registers());
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPositionJog));
  Check(Opened<CPositionJog>(), "position-jog");
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kHoming));
  Check(Opened<CZeroDlg>(), "homing");
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kSpeedJog));
  Check(Opened<CSpeedJogDlg>(), "speed-jog");
  ASSERT_TRUE(frame->ExecuteCommand(qcmd::kPresetTasks));
  Check(Opened<CMultiMotionTaskSettingDlg>(), "preset-tasks");
}

}  // namespace
}  // namespace qftest

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
