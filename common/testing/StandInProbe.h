#pragma once
// Window tests of the emergency stops' reach past a modal dialog: a picture
// of the desk as the user sees it, and one run of a real dialog, set out in
// one of the layouts a user may leave it in, with a click on the blocked
// window at the control, then one on the control's stand-in.
#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmergencyStopReach.h"
#include "ModalHelpers.h"

namespace standin {

// A window with a marked emergency stop at its top left, shown, its clicks
// counted in `clicks`; null when the window was not shown.
inline QPushButton* StopWindow(QWidget& window, int& clicks) {
  window.setGeometry(0, 0, 700, 500);
  auto* stop = new QPushButton(QStringLiteral("急停"), &window);
  stop->setGeometry(10, 10, 80, 30);
  estopreach::Mark(stop);
  QObject::connect(stop, &QPushButton::clicked, [&clicks] { ++clicks; });
  window.show();
  return QTest::qWaitForWindowExposed(&window) ? stop : nullptr;
}

// Waits until a relayout is over: the control stays where it is for 200 ms.
inline bool Settled(QWidget* control, int ms = 5000) {
  QPoint at = control->mapToGlobal(QPoint(0, 0));
  return twtest::WaitFor(
      [&] {
        QTest::qWait(200);
        const QPoint now = control->mapToGlobal(QPoint(0, 0));
        return std::exchange(at, now) == now;
      },
      ms);
}

// The stand-ins shown.
inline std::vector<QWidget*> Shown() {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(estopreach::kStandInName) && w->isVisible()) shown.push_back(w);
  return shown;
}

// Whether any stand-in is shown.
inline bool AnyShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(estopreach::kStandInName) && w->isVisible()) return true;
  return false;
}

// `under` with each of the windows `over` drawn where it stands.
inline QPixmap Desk(QWidget* under, std::initializer_list<QWidget*> over) {
  QPixmap desk = under->grab();
  QPainter painter(&desk);
  const QPoint origin = under->mapToGlobal(QPoint(0, 0));
  for (QWidget* w : over)
    if (w) painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin, w->grab());
  return desk;
}

// Where the dialog, and the program's other windows, stand against the
// emergency stop while the dialog is up.
enum class Layout {
  kInSight,         // the dialog clear of the stop: the stand-in over it
  kUnderTheDialog,  // the dialog moved over it: the stand-in beside the dialog
  kPartlyUnder,     // the dialog over a corner of it, its centre in sight: the
                    // stand-in over the part that shows, and only there
  kUnderAWindow,    // a window of the program's (`alsoShown`) moved over it, the
                    // dialog clear of it: the stand-in beside the dialog,
                    // clear of that window
  kNoRoomBeside,    // the dialog over it, the room along each of the dialog's
                    // sides taken by windows of the program's: the stand-in
                    // elsewhere, clear of them
};

// A modal dialog of the programs, run for real.
struct Row {
  const char* name;
  // The dialog's class (or one it derives from).
  const char* dialogClass;
  // Opens it: returns when its loop is over, or at once for a dialog shown
  // without a loop of its own.
  std::function<void()> open;
  // Its answer, a key to its focus window; Qt::Key_unknown for a window
  // its own work closes.
  Qt::Key answer;
  // Where it stands, as a user may leave it.
  Layout layout = Layout::kInSight;
};

// What the dialog left of the emergency stop.
struct Seen {
  bool dialogUp = false;           // the dialog came up
  bool placed = false;             // it stood where the row means: over the control or clear of it
  bool droppedByTheWindow = false; // the click on the blocked window did not stop
  size_t standIns = 0;             // stand-ins shown
  bool standIn = false;            // one of them where the layout means
  bool stopped = false;            // the stand-in's click stopped
  bool dialogKeptActive = false;   // the dialog kept the active window and the keyboard
  bool dialogKeptModal = false;    // and stayed the modal one
  bool answered = false;           // it took its answer (or its work closed it)
  bool standInGone = false;        // no stand-in outlived it
};

// What went wrong, one line each; empty when the dialog left the stop one
// click away.
inline std::string Faults(const Seen& seen) {
  std::string faults;
  const auto check = [&](bool ok, const char* fault) {
    if (!ok) faults += std::string(fault) + "\n";
  };
  check(seen.dialogUp, "the dialog did not come up");
  check(!seen.dialogUp || seen.placed, "the dialog did not stand where the row means");
  check(seen.droppedByTheWindow, "Qt gave the blocked window the click");
  check(seen.standIns == 1, "not exactly one stand-in");
  check(seen.standIn, "no stand-in where the layout means");
  check(seen.stopped, "the stand-in's click did not stop");
  check(seen.dialogKeptActive, "the stand-in took the active window from the dialog");
  check(seen.dialogKeptModal, "the dialog is no longer the modal one");
  check(seen.answered, "the dialog did not answer");
  check(seen.standInGone, "the stand-in outlived the dialog");
  return faults;
}

// Windows of the program's (tool windows of `window`'s) over the room along
// each side of `dialog`'s frame, out to the edges of its screen.
inline std::vector<std::unique_ptr<QWidget>> TakeTheRoomBeside(QWidget* window, const QWidget* dialog) {
  const QRect d = dialog->frameGeometry();
  const QRect screen = dialog->screen()->availableGeometry();
  const QRect bands[] = {
      QRect(QPoint(screen.left(), d.top()), QPoint(d.left() - 1, d.bottom())),
      QRect(QPoint(d.right() + 1, d.top()), QPoint(screen.right(), d.bottom())),
      QRect(QPoint(d.left(), screen.top()), QPoint(d.right(), d.top() - 1)),
      QRect(QPoint(d.left(), d.bottom() + 1), QPoint(d.right(), screen.bottom())),
  };
  std::vector<std::unique_ptr<QWidget>> taken;
  for (const QRect& band : bands) {
    const QRect room = band & screen;
    if (room.width() <= 0 || room.height() <= 0) continue;
    auto w = std::make_unique<QWidget>(window, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setAutoFillBackground(true);
    w->setPalette(QPalette(Qt::darkGray));
    w->setGeometry(room);
    w->show();
    taken.push_back(std::move(w));
  }
  return taken;
}

// Runs the row's dialog; once it is up, sets out the row's layout, clicks
// `window` at `control` (a marked emergency stop the dialog blocks), then
// the one stand-in shown, `stopped` telling whether the stop reached the
// drive; then answers the dialog by its keyboard. `alsoShown` is a window
// of the program's, moved over the control where the row means, shown in
// the picture of the desk saved to `picture` (the window, the dialog and
// the stand-in, each where it stands).
inline Seen ClickPast(QWidget* window, QWidget* control, const Row& row, const std::function<bool()>& stopped,
                      const QString& picture, QWidget* alsoShown = nullptr) {
  Seen seen;
  QPointer<QDialog> dialog;
  const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
  std::vector<std::unique_ptr<QWidget>> taken;
  QPointer<QTimer> poll = new QTimer(qApp);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || !d->inherits(row.dialogClass) || !d->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    dialog = d;
    seen.dialogUp = true;
    bool placed = false;
    switch (row.layout) {
      case Layout::kUnderTheDialog:
      case Layout::kNoRoomBeside:
        d->move(at.topLeft() - QPoint(40, 20));
        placed = d->frameGeometry().contains(at);
        if (row.layout == Layout::kNoRoomBeside) {
          taken = TakeTheRoomBeside(window, d);
          // The offscreen platform makes every window shown the active one;
          // a window system keeps the dialog active.
          d->activateWindow();
          placed = placed && QTest::qWaitForWindowActive(d);
        }
        break;
      case Layout::kPartlyUnder:
        d->move(at.center() + QPoint(10, 5));
        placed = d->frameGeometry().intersects(at) && !d->frameGeometry().contains(at.center());
        break;
      case Layout::kUnderAWindow:
      case Layout::kInSight:
        if (row.layout == Layout::kUnderAWindow && alsoShown) alsoShown->move(at.topLeft() - QPoint(40, 20));
        if (d->frameGeometry().intersects(at)) d->move(d->x(), at.bottom() + 40);
        placed = !d->frameGeometry().intersects(at) &&
                 (row.layout == Layout::kInSight || (alsoShown && alsoShown->frameGeometry().contains(at)));
        break;
    }
    seen.placed = placed;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, control->rect().center()));
    QTest::qWait(300);
    seen.droppedByTheWindow = !stopped();
    // Where the layout means it, clear of the windows it must not cover.
    const auto where = [&](const QRect& g) {
      const QRect frame = dialog->frameGeometry();
      switch (row.layout) {
        case Layout::kInSight: return g == at;
        case Layout::kPartlyUnder: return at.contains(g) && g.contains(at.center()) && !g.intersects(frame);
        case Layout::kUnderAWindow:
          if (alsoShown && g.intersects(alsoShown->frameGeometry())) return false;
          break;
        case Layout::kNoRoomBeside:
          for (const auto& w : taken)
            if (g.intersects(w->frameGeometry())) return false;
          break;
        case Layout::kUnderTheDialog: break;
      }
      return !g.intersects(frame) && !g.intersects(at) && dialog->screen()->availableGeometry().contains(g);
    };
    QWidget* standIn = nullptr;
    twtest::WaitFor(
        [&] {
          const auto shown = Shown();
          standIn = shown.size() == 1 && dialog && where(shown.front()->geometry()) ? shown.front() : nullptr;
          return standIn != nullptr;
        },
        3000);
    QTest::qWait(50);  // a second one, if any, shown too
    seen.standIns = Shown().size();
    seen.standIn = standIn != nullptr;
    if (dialog) {
      QPixmap desk = Desk(window, {alsoShown, dialog.data(), standIn});
      QPainter painter(&desk);
      const QPoint origin = window->mapToGlobal(QPoint(0, 0));
      for (const auto& w : taken) painter.fillRect(w->frameGeometry().translated(-origin), QColor(80, 80, 80, 160));
      painter.end();
      desk.save(picture);
    }
    if (standIn) {
      QTest::mouseClick(standIn->windowHandle(), Qt::LeftButton, {}, standIn->rect().center());
      seen.stopped = twtest::WaitFor(stopped, 5000);
    }
    seen.dialogKeptActive = dialog && QApplication::activeWindow() == dialog &&
                            QGuiApplication::focusWindow() == dialog->windowHandle();
    seen.dialogKeptModal = dialog && QApplication::activeModalWidget() == dialog;
    taken.clear();
    if (row.answer == Qt::Key_unknown || !dialog) return;
    if (seen.dialogKeptActive) QTest::keyClick(QGuiApplication::focusWindow(), row.answer);
    seen.answered = twtest::WaitFor([&] { return !dialog || !dialog->isVisible(); }, 3000);
    if (dialog && dialog->isVisible()) dialog->reject();
  });
  poll->start();
  row.open();
  const bool closed = twtest::WaitFor([&] { return seen.dialogUp && (!dialog || !dialog->isVisible()); }, 60000);
  if (row.answer == Qt::Key_unknown) seen.answered = closed;
  if (poll) {
    poll->stop();
    delete poll;
  }
  taken.clear();
  seen.standInGone = twtest::WaitFor([&] { return !AnyShown(); }, 2000);
  return seen;
}

}  // namespace standin
