// The emergency stops' stand-ins on a desk of two screens side by side.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "EmergencyStopReach.h"
#include "ModalHelpers.h"
#include "StandInProbe.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "stand_in_screens_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// A dialog over the whole of the stop's screen, on a desk of two: the one
// stand-in goes to the other screen, nearest to the stop, and clicks it;
// the dialog stays modal, keeps the keyboard and its answer.
TEST(StandInScreens, NoRoomOnTheDialogsScreenPutsTheStandInOnTheOther) {
  App();
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "the desk is not the two screens' one";
  QWidget window;
  int clicks = 0;
  QPushButton* stop = standin::StopWindow(window, clicks);
  ASSERT_NE(stop, nullptr);
  const QRect first = screens[0]->availableGeometry(), second = screens[1]->availableGeometry();
  const QRect button(stop->mapToGlobal(QPoint(0, 0)), stop->size());
  ASSERT_TRUE(first.contains(button));
  ASSERT_EQ(second.left(), first.right() + 1) << "the desk's screens are not side by side";
  QDialog dialog(&window);
  dialog.setGeometry(first);
  std::vector<QRect> shownAt;
  bool keptActive = false, keptModal = false;
  QTimer::singleShot(50, [&] {
    twtest::WaitFor([&] { return !standin::Shown().empty(); }, 2000);
    QTest::qWait(50);  // a second one, if any, shown too
    const auto shown = standin::Shown();
    for (QWidget* w : shown) shownAt.push_back(w->geometry());
    if (shown.size() == 1) {
      // The desk as the user sees it; the dialog is plain, so it is named.
      const QRect desk = first.united(second);
      QPixmap picture(desk.size());
      picture.fill(Qt::darkCyan);
      QPainter painter(&picture);
      for (QWidget* w : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&dialog), shown.front()})
        painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - desk.topLeft(), w->grab());
      painter.setPen(Qt::darkBlue);
      painter.drawRect(dialog.geometry().translated(-desk.topLeft()).adjusted(0, 0, -1, -1));
      painter.drawText(dialog.geometry().translated(-desk.topLeft()), Qt::AlignCenter, QStringLiteral("对话框"));
      painter.drawLine(second.left() - desk.left(), 0, second.left() - desk.left(), desk.height());
      painter.end();
      QDir().mkpath(TW_ARTIFACT_DIR);
      picture.save(QString(TW_ARTIFACT_DIR) + "/estop-on-the-other-screen.png");
      QTest::mouseClick(shown.front()->windowHandle(), Qt::LeftButton, {}, shown.front()->rect().center());
      keptActive = QApplication::activeWindow() == &dialog && QGuiApplication::focusWindow() == dialog.windowHandle();
      keptModal = QApplication::activeModalWidget() == &dialog;
    }
    dialog.accept();
  });
  EXPECT_EQ(estopreach::Exec(dialog), QDialog::Accepted) << "the dialog lost its answer";
  ASSERT_EQ(shownAt.size(), 1u) << "not exactly one stand-in";
  // The dialog's frame reaches past the screen's edge.
  const int left = std::max(second.left(), dialog.frameGeometry().right() + 5);
  EXPECT_EQ(shownAt.front(), QRect(QPoint(left, button.top()), button.size()));
  EXPECT_EQ(clicks, 1) << "the stand-in's click did not click the stop";
  EXPECT_TRUE(keptActive) << "the stand-in took the active window from the dialog";
  EXPECT_TRUE(keptModal) << "the dialog is no longer the modal one";
  EXPECT_TRUE(twtest::WaitFor([&] { return standin::Shown().empty(); }, 2000)) << "a stand-in outlived the dialog";
}

}  // namespace
