// Tarnwick's modeless windows on a desk of the size the test runs with (the
// offscreen screen is set from the test's environment): each opens centred
// on the frame once its size is known, lies inside the screen's available
// area, and shows every control whole and uncovered. Pictures of each go to
// the artifacts.
#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QTest>

#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CFunctionDiagramView.h"
#include "CGantryPositionJogDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CGantryTuneSettingChildDlg.h"
#include "CMainFrame.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CPositionJog.h"
#include "CScriptedPrompt.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "GantrySequence.h"
#include "LayoutProbe.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

class ModelessWindowsTest : public AppDriveTest {
 protected:
  void SetUp() override {
    AppDriveTest::SetUp();
    const QSize desk = QGuiApplication::primaryScreen()->size();
    if (desk.width() < 1280 || desk.height() < 800)
      GTEST_SKIP() << "runs on the desk sizes its configurations give (1280x800 and up)";
    LoadShippedRegisters();
    StartConnected(281);
    screen = QGuiApplication::primaryScreen()->availableGeometry();
    frame->showNormal();
    frame->setGeometry(screen);
    QTest::qWait(100);
  }

  template <class D>
  D* Opened() {
    D* found = nullptr;
    WaitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) found = d;
      return found != nullptr;
    }, 3000);
    return found;
  }

  // The window is centred on the frame (unless the screen's edge pushed it)
  // and passes the probe; its picture is saved.
  void Check(QWidget* window, const char* name) {
    ASSERT_NE(window, nullptr) << name;
    QTest::qWait(300);
    SCOPED_TRACE(name);
    const QRect outer = window->frameGeometry();
    const QPoint offset = outer.center() - frame->frameGeometry().center();
    if (outer.height() < screen.height() - 2 && outer.width() < screen.width() - 2) {
      EXPECT_LE(std::abs(offset.x()), 2) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
      EXPECT_LE(std::abs(offset.y()), 2) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    }
    layoutprobe::ExpectWindowClear(window, name);
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(window->grab().save(
        QString("%1/tarnwick-%2-%3x%4.png").arg(TW_ARTIFACT_DIR, name).arg(screen.width()).arg(screen.height())));
  }

  QRect screen;
  CScriptedPrompt prompt;
};

TEST_F(ModelessWindowsTest, MotionWindowsOpenCentredAndWhole) {
  frame->OnSpeedJog();
  Check(Opened<CSpeedJogDlg>(), "speed-jog");
  frame->OnPositionJog();
  Check(Opened<CPositionJog>(), "position-jog");
  frame->OnZero();
  Check(Opened<CZeroDlg>(), "homing");
  frame->OnMultiTask();
  Check(Opened<CMultiMotionTaskSettingDlg>(), "preset-tasks");
}

TEST_F(ModelessWindowsTest, GantryRunWindowOpensCentredAndWhole) {
  auto gantry = sim::InstallGantrySequence(drive.Registers());
  CFunctionDiagramView* view = frame->FunctionView();
  ASSERT_NE(view, nullptr);
  QTreeWidgetItem* item = view->FindItem(U("龙门"));
  ASSERT_NE(item, nullptr);
  view->OnTreeClick(item);
  auto* card = qobject_cast<CGantrySettingWizardChildDlg*>(view->CardOf(item));
  ASSERT_NE(card, nullptr);
  CGantryTuneSettingChildDlg* tune = nullptr;
  for (int step = 0; step < 8 && !tune; ++step) {
    card->ChangeStep(step);
    tune = card->findChild<CGantryTuneSettingChildDlg*>();
  }
  ASSERT_NE(tune, nullptr);
  tune->OnTrajectory();
  Check(tune->JogDialog(), "gantry-run");
}

}  // namespace
