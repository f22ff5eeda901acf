// The main frame's emergency stop (its button and Esc) while other windows
// keep the line busy: a held position JOG with its window's watch, and the
// parameter view's live refresh, on the 9,600-baud line whose replies come
// 60 ms late. The click returns at once and the write is the next request
// to reach the drive: only the exchange already on the line at the click
// comes first. One that cannot reach the drive says why.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <utility>

#include "AppCommands.h"
#include "AppMotionDriveTest.h"
#include "AppTestSupport.h"
#include "CDriveCommands.h"
#include "CFileChooser.h"
#include "CJOGButton.h"
#include "CParaView.h"
#include "CPositionJog.h"
#include "CPrompt.h"
#include "CRibbonBar.h"
#include "CRibbonPanel.h"
#include "CScriptedPrompt.h"
#include "EmergencyStopReach.h"
#include "MotionSequence.h"
#include "StandInProbe.h"

namespace {

class EmergencyStopTest : public AppMotionDriveTest {
 protected:
  static constexpr int kPort = 263;
  int Port() const override { return kPort; }

  // Requests that reached the drive from index `from` on, up to the first
  // write of 0x2002 := value (that one not counted); -1 when none came.
  long RequestsBeforeTheStop(size_t from, uint16_t value) const {
    const long at = requestlog::FirstWrite(drive.RequestLog(), from, 0x2002, value);
    return at < 0 ? -1 : at - static_cast<long>(from);
  }
  // Of those, the ones that went out after the click: the drive takes in a
  // request within a moment of its going out, so one received later than
  // that was not on the line at the click.
  long SentAfterTheClick(size_t from, uint16_t value, std::chrono::steady_clock::time_point clicked) const {
    const auto log = drive.RequestLog();
    const long n = RequestsBeforeTheStop(from, value);
    long after = 0;
    for (long i = 0; i < n; ++i)
      after += log[from + static_cast<size_t>(i)].time > clicked + std::chrono::milliseconds(5);
    return after;
  }

  // The frame at 1280x800, the ribbon's panels open, not folded into
  // menus, and its 急停 on the test's screen: that button.
  QToolButton* UnfoldedRibbonStop() {
    frame->showNormal();
    frame->setGeometry(QRect(-400, 0, 1280, 800));
    QCoreApplication::processEvents();
    for (QObject* o : frame->Action(cmd::kEmergencyStop)->associatedObjects())
      if (auto* tool = qobject_cast<QToolButton*>(o); tool && tool->isVisible()) return tool;
    return nullptr;
  }

  // A position JOG window opened from the frame, its set-up read in; null
  // when none came up.
  CPositionJog* OpenJogWindow() {
    if (!frame->ExecuteCommand(cmd::kPositionJog)) return nullptr;
    CPositionJog* jog = nullptr;
    for (CPositionJog* w : frame->findChildren<CPositionJog*>())
      if (w->isVisible()) jog = w;
    return jog && WaitFor([&] { return jog->DriveIdle(); }, 5000) ? jog : nullptr;
  }

  CScriptedPrompt prompt;
};

TEST_F(EmergencyStopTest, ReachesTheDriveBeforeTheOtherWindowsWorkOnTheSlowLateLine) {
  frame->OpenParameterView();
  struct Case {
    const char* name;
    std::function<void()> strike;
    // A JOG held meanwhile (Esc in the main window, which a held JOG's
    // window would lose: there the refresh and the poll alone).
    bool jogHeld;
  };
  QPointer<CPositionJog> jog;
  const Case cases[] = {
      {"the 急停 button", [&] { frame->Action(cmd::kEmergencyStop)->trigger(); }, true},
      {"Esc",
       [&] {
         frame->activateWindow();
         EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
         QTest::keyClick(frame->windowHandle(), Qt::Key_Escape);
       },
       false},
      // Esc in the JOG window, its button held: the frame's emergency stop,
      // the JOG window stays open.
      {"Esc in the JOG window", [&] { QTest::keyClick(jog->windowHandle(), Qt::Key_Escape); }, true},
  };
  for (const Case& c : cases) {
    UseBaud(kPort, 57600);
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    jog = nullptr;
    if (c.jogHeld) {
      ASSERT_TRUE(frame->ExecuteCommand(cmd::kPositionJog));
      for (CPositionJog* w : frame->findChildren<CPositionJog*>())
        if (w->isVisible()) jog = w;
      ASSERT_NE(jog, nullptr);
      jog->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(jog)) << c.name;
      ASSERT_TRUE(WaitFor([&] { return jog->DriveIdle(); }, 5000)) << c.name;  // its set-up read in
      jog->ControlAs<QAbstractButton>(CPositionJog::IDC_SERVO)->click();
      ASSERT_TRUE(WaitFor([&] { return jog->ServoOn(); }, 5000))
          << c.name << " " << (prompt.shown.empty() ? "" : prompt.shown.back().text.toStdString());
    }
    UseBaud(kPort, 9600);
    drive.SetLinePacing(true);
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(60));
    // A JOG held, its keep-alive, the status poll and the refresh on the line.
    CJOGButton* forward = jog ? jog->ControlAs<CJOGButton>(CPositionJog::IDC_JOG_FORWARD) : nullptr;
    if (c.jogHeld) {
      QTest::mousePress(forward, Qt::LeftButton);
      const int32_t from = sim::MotionPosition(motion);
      ASSERT_TRUE(WaitFor([&] { return sim::MotionPosition(motion) > from + 100; }, 5000)) << c.name;
    } else {
      QTest::qWait(300);  // the refresh on the line
    }
    const size_t before = drive.RequestLog().size();
    QElapsedTimer t;
    t.start();
    const auto clicked = std::chrono::steady_clock::now();
    c.strike();
    EXPECT_LT(t.elapsed(), 100) << c.name << ": the window waited for the drive";
    ASSERT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x2002) == 1; }, 3000)) << c.name;
    // Only the request on the line when it was struck comes first.
    const long ahead = RequestsBeforeTheStop(before, 1);
    EXPECT_GE(ahead, 0) << c.name;
    EXPECT_LE(ahead, 1) << c.name << ": the emergency stop waited behind the other windows' requests";
    EXPECT_EQ(SentAfterTheClick(before, 1, clicked), 0) << c.name << ": a request went out between the click and the stop";
    ASSERT_TRUE(WaitFor([&] { return frame->EmergencyStopIdle(); }, 3000)) << c.name;
    QTest::qWait(20);  // its completion in
    EXPECT_TRUE(frame->Action(cmd::kEmergencyStop)->isChecked()) << c.name;
    if (c.jogHeld) {
      EXPECT_TRUE(jog->isVisible()) << c.name;
      // The axis stands.
      const int32_t at = sim::MotionPosition(motion);
      QTest::qWait(150);
      EXPECT_EQ(sim::MotionPosition(motion), at) << c.name;
      QTest::mouseRelease(forward, Qt::LeftButton);
      // The JOG window saw the emergency stop and switched the servo off.
      ASSERT_TRUE(WaitFor([&] { return !jog->ServoOn(); }, 5000)) << c.name;
    }
    prompt.shown.clear();
    // The cancel goes the same way.
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kCancelEmergencyStop));
    ASSERT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x2002) == 0 && frame->EmergencyStopIdle(); }, 3000));
    QTest::qWait(20);
    EXPECT_TRUE(frame->Action(cmd::kCancelEmergencyStop)->isChecked()) << c.name;
    if (jog) {
      jog->close();
      ASSERT_TRUE(WaitFor([&] { return jog.isNull(); }, 5000)) << c.name;
      ASSERT_TRUE(CDriveCommands::DrainReleased(5000)) << c.name;
    }
  }
}

// A message box up, the frame's own or a JOG window's (the real box, run to
// its answer): Qt keeps the mouse from every other window, so a click on
// the frame's window at the ribbon's 急停 is dropped. The stand-in over the
// button takes it and the drive stops with that one click, while the box
// stays the active window and answers its keyboard. Where the JOG window
// lies over the button, the one stand-in is beside the box, clear of the JOG
// window; where the box is moved over the button, none is left over it.
TEST_F(EmergencyStopTest, AMessageBoxLeavesTheRibbonsEmergencyStopOneClickAway) {
  QToolButton* button = UnfoldedRibbonStop();
  ASSERT_NE(button, nullptr);
  QPointer<CPositionJog> jog = OpenJogWindow();
  ASSERT_NE(jog, nullptr);
  const QPoint centre = button->mapToGlobal(button->rect().center());
  const auto standInAt = [&]() -> QWidget* {
    for (QWidget* w : standin::Shown())
      if (w->geometry().contains(centre)) return w;
    return nullptr;
  };
  const QString dir = QString(TW_ARTIFACT_DIR);
  QDir().mkpath(dir);
  // The JOG window below the ribbon, or over its 急停 (where the user sees
  // the JOG window: the stand-in goes beside the box).
  const QPoint belowTheRibbon = frame->mapToGlobal(QPoint(450, 300));
  const QPoint overTheButton = centre - QPoint(jog->frameGeometry().width() / 2, 40);
  struct Case {
    const char* name;
    QWidget* owner;
    QPoint jogAt;
    bool jogOverTheButton;
    const char* picture;
  };
  const Case cases[] = {
      {"the frame's box", frame, belowTheRibbon, false, "frame"},
      {"the JOG window's box", jog.data(), belowTheRibbon, false, "jog"},
      {"the JOG window over the button", jog.data(), overTheButton, true, "jog-over-the-button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jog->move(c.jogAt);
    QCoreApplication::processEvents();
    ASSERT_EQ(jog->frameGeometry().contains(centre), c.jogOverTheButton);
    bool droppedByTheFrame = false, stopped = false, sawStandIn = false, boxKeptActive = false, goneUnderTheBox = false;
    size_t standIns = 0;
    QTimer::singleShot(100, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, button->mapTo(frame, button->rect().center()));
      QTest::qWait(300);
      droppedByTheFrame = drive.Registers().Get16(0x2002) == 0;
      // Over the button; beside the box, clear of the JOG window over it.
      const auto where = [&](const QRect& g) {
        if (!c.jogOverTheButton) return g.contains(centre);
        return !g.intersects(jog->frameGeometry()) && !g.intersects(box->frameGeometry());
      };
      QWidget* standIn = nullptr;
      WaitFor(
          [&] {
            const auto shown = standin::Shown();
            standIn = shown.size() == 1 && where(shown.front()->geometry()) ? shown.front() : nullptr;
            return standIn != nullptr;
          },
          2000);
      standIns = standin::Shown().size();
      sawStandIn = standIn != nullptr;
      // The desk as the user sees it: the frame, the JOG window, the box
      // and the stand-in, each where it stands.
      QPixmap desk = frame->grab();
      {
        QPainter painter(&desk);
        const QPoint origin = frame->mapToGlobal(QPoint(0, 0));
        for (QWidget* w : {static_cast<QWidget*>(jog.data()), static_cast<QWidget*>(box), standIn})
          if (w) painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
      }
      EXPECT_TRUE(desk.save(dir + QString("/tarnwick-estop-under-%1-box.png").arg(c.picture)));
      if (standIn) {
        QTest::mouseClick(standIn->windowHandle(), Qt::LeftButton, {}, standIn->rect().center());
        stopped = WaitFor([&] { return drive.Registers().Get16(0x2002) == 1 && frame->EmergencyStopIdle(); }, 3000);
      }
      boxKeptActive = QApplication::activeWindow() == box && QGuiApplication::focusWindow() == box->windowHandle();
      box->move(centre - QPoint(box->width() / 2, box->height() / 2));
      goneUnderTheBox = WaitFor([&] { return box->frameGeometry().contains(centre) && standInAt() == nullptr; }, 2000);
      // The box's answer, by the keyboard, which it kept.
      if (boxKeptActive)
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
      else
        box->button(QMessageBox::Ok)->click();
    });
    CPrompt real;
    EXPECT_EQ(CPrompt::kIdOk, real.Show(c.owner, QString::fromUtf8("参数已修改"), QString(), CPrompt::kOk, CPrompt::kWarning));
    EXPECT_TRUE(droppedByTheFrame) << "Qt gave the blocked frame the click";
    EXPECT_EQ(standIns, 1u) << "not exactly one stand-in";
    EXPECT_TRUE(sawStandIn) << "no stand-in for the ribbon's 急停 where it belongs";
    EXPECT_TRUE(stopped) << "the stand-in's click did not stop";
    EXPECT_TRUE(boxKeptActive) << "the stand-in took the active window from the box";
    EXPECT_TRUE(goneUnderTheBox) << "a stand-in over the box moved onto the button";
    EXPECT_TRUE(WaitFor([&] { return !standin::AnyShown(); }, 2000)) << "the stand-in outlived the box";
    QTest::qWait(20);  // the stop's completion in
    EXPECT_TRUE(frame->Action(cmd::kEmergencyStop)->isChecked());
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kCancelEmergencyStop));
    ASSERT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x2002) == 0 && frame->EmergencyStopIdle(); }, 3000));
  }
  jog->close();
  ASSERT_TRUE(WaitFor([&] { return jog.isNull(); }, 5000));
}

// Every other modal dialog the same way, run for real: a settings dialog,
// the file chooser, and the parameter read's progress window, which its
// work closes. While each is up, Qt keeps the click from the frame; the one
// stand-in of the ribbon's 急停 takes it, the drive stops (0x2002 = 1), and
// the dialog stays modal, keeps the keyboard and answers it (the progress
// window runs its read to the end and closes itself). The settings dialog
// is also set out over the 急停, over a corner of it, away from it with the
// JOG window over it, and over it with the room beside it taken.
TEST_F(EmergencyStopTest, AModalDialogLeavesTheRibbonsEmergencyStopOneClickAway) {
  QToolButton* button = UnfoldedRibbonStop();
  ASSERT_NE(button, nullptr);
  frame->OpenParameterView();
  CParaView* view = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (view = frame->findChild<CParaView*>()) != nullptr && !view->Busy(); }, 5000));
  view->StopRefresh();
  // 16 rows that need no factory access, ticked: a read of a few seconds
  // with late replies.
  CSysParam& sys = app->Settings();
  int ticked = 0;
  for (const std::string& code : view->Display().Codes()) {
    CDBPARAMETER p;
    const bool tick = ticked < 16 && sys.FindParameter(code, p) && !p.IsNeedFactoryPassword;
    sys.UpdateParameter(code, [tick](CDBPARAMETER& r) { r.Selected = tick ? 1 : 0; });
    ticked += tick;
  }
  ASSERT_EQ(ticked, 16);
  const QString dir = QString(TW_ARTIFACT_DIR);
  QDir().mkpath(dir);
  QPointer<CPositionJog> jog = OpenJogWindow();
  ASSERT_NE(jog, nullptr);
  CFileChooser chooser;
  const auto motor = [&] { frame->ExecuteCommand(cmd::kMotorSetup); };
  using standin::Layout;
  const standin::Row rows[] = {
      {"the motor parameters dialog over the 急停", "CMotorParamDlg", motor, Qt::Key_Escape, Layout::kUnderTheDialog},
      {"the motor parameters dialog over a corner of the 急停", "CMotorParamDlg", motor, Qt::Key_Escape,
       Layout::kPartlyUnder},
      {"the motor parameters dialog, the JOG window over the 急停", "CMotorParamDlg", motor, Qt::Key_Escape,
       Layout::kUnderAWindow},
      {"the motor parameters dialog over the 急停, no room beside it", "CMotorParamDlg", motor, Qt::Key_Escape,
       Layout::kNoRoomBeside},
      {"the motor parameters dialog", "CMotorParamDlg", motor, Qt::Key_Escape},
      {"the file chooser", "QFileDialog",
       [&] { chooser.Open(frame, QString::fromUtf8("打开参数文件"), dir, QStringLiteral("*.txt")); }, Qt::Key_Escape},
      {"the parameter read's progress window", "CParamTransferDlg",
       [&] {
         drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(150));
         view->ReadTicked();
       },
       Qt::Key_unknown},
  };
  const char* pictures[] = {"motor-dialog-over-it", "motor-dialog-over-a-corner", "jog-window-motor-dialog",
                            "motor-dialog-no-room-beside", "motor-dialog", "file-chooser", "read-progress"};
  static_assert(std::size(pictures) == std::size(rows));
  const QPoint belowTheRibbon = frame->mapToGlobal(QPoint(450, 300));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const standin::Row& row = rows[i];
    SCOPED_TRACE(row.name);
    jog->move(belowTheRibbon);
    QCoreApplication::processEvents();
    const standin::Seen seen = standin::ClickPast(
        frame, button, row,
        [&] { return drive.Registers().Get16(0x2002) == 1 && frame->EmergencyStopIdle(); },
        dir + QString("/tarnwick-estop-under-%1.png").arg(pictures[i]), jog.data());
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(0));
    EXPECT_EQ(standin::Faults(seen), "");
    ASSERT_TRUE(WaitFor([&] { return !view->Busy(); }, 10000));
    QTest::qWait(20);  // the stop's completion in
    EXPECT_TRUE(frame->Action(cmd::kEmergencyStop)->isChecked());
    ASSERT_TRUE(frame->ExecuteCommand(cmd::kCancelEmergencyStop));
    ASSERT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x2002) == 0 && frame->EmergencyStopIdle(); }, 3000));
  }
  jog->close();
  ASSERT_TRUE(WaitFor([&] { return jog.isNull(); }, 5000));
}

// A frame too narrow for the ribbon's 控制 group folds its commands into
// the group's menu, all but the 急停: it stays a button of its own, so a
// modal dialog leaves it one click away too.
TEST_F(EmergencyStopTest, ANarrowFrameKeepsTheRibbonsEmergencyStopOutOfTheMenu) {
  frame->showNormal();
  frame->setGeometry(QRect(0, 0, 760, 560));
  ASSERT_TRUE(WaitFor(
      [&] {
        for (CRibbonPanel* p : frame->Ribbon()->Panels())
          if (p->Title() == QString::fromUtf8("控制")) return p->CurrentForm() == CRibbonPanel::kCollapsed;
        return false;
      },
      5000))
      << "the 控制 group did not fold at 760 pixels";
  QToolButton* button = frame->Ribbon()->ButtonOf(frame->Action(cmd::kEmergencyStop));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  ASSERT_TRUE(standin::Settled(button)) << "the ribbon did not settle at that width";
  const standin::Row box{"a message box", "QMessageBox",
                         [&] {
                           CPrompt real;
                           real.Show(frame, QString::fromUtf8("参数已修改"), QString(), CPrompt::kOk, CPrompt::kWarning);
                         },
                         Qt::Key_Return};
  const standin::Seen seen = standin::ClickPast(
      frame, button, box, [&] { return drive.Registers().Get16(0x2002) == 1 && frame->EmergencyStopIdle(); },
      QString(TW_ARTIFACT_DIR) + "/tarnwick-estop-narrow-under-a-box.png");
  EXPECT_EQ(standin::Faults(seen), "");
  QTest::qWait(20);  // the stop's completion in
  EXPECT_TRUE(frame->Action(cmd::kEmergencyStop)->isChecked());
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kCancelEmergencyStop));
  ASSERT_TRUE(WaitFor([&] { return drive.Registers().Get16(0x2002) == 0 && frame->EmergencyStopIdle(); }, 3000));
}

// A drive that answers nothing: the emergency stop's tries end, it says it
// did not reach the drive and why, and the command is not shown as done.
TEST_F(EmergencyStopTest, ThatDidNotReachTheDriveSaysWhy) {
  drive.GetFaults().DropReplies(sim::Faults::kAlways);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(frame->ExecuteCommand(cmd::kEmergencyStop));
  ASSERT_TRUE(WaitFor([&] { return !prompt.shown.empty(); }, 6000));
  EXPECT_LT(t.elapsed(), 3500) << "ten tries of 200 ms, then at once";
  EXPECT_EQ(prompt.shown.back().text,
            QString::fromUtf8("急停未送达驱动器：驱动器无应答\n请用硬件急停停机！"));
  EXPECT_FALSE(frame->Action(cmd::kEmergencyStop)->isChecked());
  drive.GetFaults().Clear();
}

}  // namespace
