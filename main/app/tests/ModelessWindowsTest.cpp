// Tarnwick's modeless windows on a desk of the size the test runs with (the
// offscreen screen is set from the test's environment): each opens centred
// on the frame once its size is known, lies inside the screen's available
// area, and shows every control whole and uncovered. Pictures of each go to
// the artifacts.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QListWidget>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include "AppDriveTest.h"
#include "AppTestSupport.h"
#include "CFunctionDiagramView.h"
#include "CDeviceAddDlg.h"
#include "CGantryPositionJogDlg.h"
#include "CGantrySettingWizardChildDlg.h"
#include "CGantryStepDiagram.h"
#include "CGantryTuneSettingChildDlg.h"
#include "CMainFrame.h"
#include "CMultiMotionTaskSettingDlg.h"
#include "CNewScopeFrame.h"
#include "CNewScopeView.h"
#include "CVScope.h"
#include "COSCSettingChildDialog.h"
#include "CPositionJog.h"
#include "CScriptedPrompt.h"
#include "CSpeedJogDlg.h"
#include "CZeroDlg.h"
#include "GantrySequence.h"
#include "LayoutProbe.h"
#include "ScopeSequence.h"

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
    sim::ScopeSimOptions scopeOptions;
    scopeOptions.speed = 0;  // a capture completes at once
    scope = sim::InstallScopeSequence(drive, scopeOptions);
    StartConnected(181);
    screen = QGuiApplication::primaryScreen()->availableGeometry();
    frame->showNormal();
    frame->setGeometry(screen);
    QTest::qWait(100);
  }

  void Check(QWidget* window, const char* name) {
    layoutprobe::ExpectPlacedAndClear(window, frame, TW_ARTIFACT_DIR, "tarnwick", name);
  }

  QRect screen;
  CScriptedPrompt prompt;
  std::unique_ptr<sim::ScopeSequence> scope;
};

TEST_F(ModelessWindowsTest, MotionWindowsOpenCentredAndWhole) {
  frame->OnSpeedJog();
  Check(layoutprobe::ShownWindow<CSpeedJogDlg>(), "speed-jog");
  frame->OnPositionJog();
  Check(layoutprobe::ShownWindow<CPositionJog>(), "position-jog");
  frame->OnZero();
  Check(layoutprobe::ShownWindow<CZeroDlg>(), "homing");
  frame->OnMultiTask();
  Check(layoutprobe::ShownWindow<CMultiMotionTaskSettingDlg>(), "preset-tasks");
}

TEST_F(ModelessWindowsTest, GantryRunWindowOpensCentredAndWhole) {
  auto gantry = sim::InstallGantrySequence(drive.Registers());
  auto* card = qobject_cast<CGantrySettingWizardChildDlg*>(OpenFunctionCard(U("龙门")));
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

// The gantry wizard in the function view fits its pane: on every step the
// step tabs and the 急停 of the axes' state are in sight without scrolling.
TEST_F(ModelessWindowsTest, GantryWizardsEmergencyStopIsInSightOnEveryStep) {
  auto gantry = sim::InstallGantrySequence(drive.Registers());
  auto* card = qobject_cast<CGantrySettingWizardChildDlg*>(OpenFunctionCard(U("龙门")));
  ASSERT_NE(card, nullptr);
  QWidget* pane = card->parentWidget();
  ASSERT_NE(pane, nullptr);
  QWidget* estop = card->Control(CGantrySettingWizardChildDlg::IDC_ESTOP);
  const int bar = pane->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  QDir().mkpath(TW_ARTIFACT_DIR);
  for (int step = 0; step < CGantrySettingWizardChildDlg::kSteps; ++step) {
    emit card->Diagram()->Clicked(step);
    QTest::qWait(50);
    ASSERT_EQ(card->ActiveStep(), step);
    const QRect sight(0, 0, pane->width() - bar, pane->height() - bar);
    for (QWidget* w : {estop, static_cast<QWidget*>(card->Tabs())}) {
      const QRect at(w->mapTo(pane, QPoint(0, 0)), w->size());
      EXPECT_TRUE(sight.contains(at)) << "step " << step << ": " << w->metaObject()->className() << " at "
                                      << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                      << ", the pane shows " << sight.width() << "x" << sight.height();
    }
    if (step == 0 || step == 2)
      EXPECT_TRUE(frame->grab().save(QString("%1/tarnwick-gantry-wizard-step%2-%3x%4.png")
                                         .arg(TW_ARTIFACT_DIR)
                                         .arg(step + 1)
                                         .arg(screen.width())
                                         .arg(screen.height())));
  }
}

// The add-device dialog, run modally, opens centred on the frame and whole.
TEST_F(ModelessWindowsTest, AddDeviceDialogOpensCentredAndWhole) {
  bool seen = false;
  AnswerNextModal<CDeviceAddDlg>([&](CDeviceAddDlg& d) {
    seen = true;
    Check(&d, "add-device");
    d.reject();
  });
  frame->OnNewDevice();
  EXPECT_TRUE(seen);
}

// The oscilloscope filling the frame: its settings card shows every
// control whole and uncovered.
TEST_F(ModelessWindowsTest, TheScopeFitsTheDesk) {
  frame->OpenScope();
  QTest::qWait(400);
  auto* scope = qobject_cast<CNewScopeFrame*>(frame->ScopeFrame());
  ASSERT_NE(scope, nullptr);
  QDir().mkpath(TW_ARTIFACT_DIR);
  EXPECT_TRUE(frame->grab().save(
      QString("%1/tarnwick-scope-%2x%3.png").arg(TW_ARTIFACT_DIR).arg(screen.width()).arg(screen.height())));
  QWidget* card = scope->View()->Card();
  layoutprobe::ExpectClear(card, layoutprobe::Controls(card), card->rect(), "scope card");
  // The DI and DO rows show their pins and functions whole, without a
  // sideways scroll bar, once the functions are read.
  auto* settings = qobject_cast<COSCSettingChildDialog*>(card);
  ASSERT_NE(settings, nullptr);
  for (bool di : {true, false}) {
    QListWidget* list = settings->BitList(di);
    ASSERT_GT(list->count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->item(0)->text().endsWith(": "); }, 5000)) << di;
    QTest::qWait(50);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << di;
    for (int i = 0; i < list->count(); ++i)
      EXPECT_LE(list->visualItemRect(list->item(i)).left() + list->sizeHintForIndex(list->model()->index(i, 0)).width(),
                list->viewport()->width())
          << list->item(i)->text().toStdString();
  }
  EXPECT_FALSE(scope->windowIcon().cacheKey() == QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton).cacheKey());
}

// The oscilloscope at the desk with the shipped catalogue: a stream of the
// default channels and then a triggered capture, each pictured; the plot
// shows a curve of each of the four channels, and the window stays whole.
TEST_F(ModelessWindowsTest, TheScopeShowsAStreamAndACaptureAtTheDesk) {
  frame->OpenScope();
  QTest::qWait(400);
  auto* scopeFrame = qobject_cast<CNewScopeFrame*>(frame->ScopeFrame());
  ASSERT_NE(scopeFrame, nullptr);
  CNewScopeView* view = scopeFrame->View();
  CVScope* plot = view->Plot();
  const QString size = QString("%1x%2").arg(screen.width()).arg(screen.height());
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    QDir().mkpath(TW_ARTIFACT_DIR);
    EXPECT_TRUE(frame->grab().save(QString("%1/tarnwick-scope-%2-%3.png").arg(TW_ARTIFACT_DIR, what, size)));
    const QImage picture = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area(plot->m_plot.left + 1, plot->m_plot.top + 1, plot->m_plot.Width() - 2, plot->m_plot.Height() - 2);
    for (int k = 0; k < 4; ++k) {
      const QRgb colour = ScopeColour(plot->m_ch[size_t(k)].m_colour).rgb() & 0xFFFFFF;
      int pixels = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) pixels += (picture.pixel(x, y) & 0xFFFFFF) == colour;
      EXPECT_GT(pixels, 20) << "channel " << k + 1 << " " << plot->m_ch[size_t(k)].m_name;
    }
    QWidget* card = view->Card();
    layoutprobe::ExpectClear(card, layoutprobe::Controls(card), card->rect(), std::string("scope card, ") + what);
  };

  // The start's reads and writes, and the stop, run on the view's queue.
  std::vector<int> states;
  QObject::connect(view, &CNewScopeView::StateChanged, [&] { states.push_back(view->m_state); });
  view->Card()->SetContinuous(true);
  view->OnStartSampling();
  ASSERT_TRUE(WaitFor([&] { return !view->IsStarting(); }, 15000));
  ASSERT_EQ(2, view->m_state);
  ASSERT_TRUE(WaitFor([&] { return plot->m_live.Length() > 1200; }, 15000));
  check("stream");
  view->OnStopSampling();
  ASSERT_TRUE(WaitFor([&] { return !view->IsStopping() && view->m_state == 0; }, 15000));

  view->Card()->SetContinuous(false);
  states.clear();
  view->OnStartSampling();
  ASSERT_TRUE(WaitFor([&] { return !view->IsStarting(); }, 15000));
  ASSERT_NE(std::find(states.begin(), states.end(), 1), states.end()) << "a capture ran";
  ASSERT_TRUE(WaitFor([&] { return view->m_state == 0; }, 15000));
  QTest::qWait(100);
  check("capture");
}

}  // namespace
