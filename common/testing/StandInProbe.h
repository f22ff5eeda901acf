#pragma once
// Window tests of the emergency stops' reach past a modal dialog: the
// stand-in over a control, a picture of the desk as the user sees it, and
// one run of a real dialog with a click on the blocked window at the
// control, then one on the stand-in.
#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "EmergencyStopReach.h"
#include "ModalHelpers.h"

namespace standin {

// The stand-in shown over a screen point; null when there is none.
inline QWidget* At(const QPoint& global) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(estopreach::kStandInName) && w->isVisible() && w->geometry().contains(global))
      return w;
  return nullptr;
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

// A stand-in of `dialog` shown outside its frame; null when there is none.
inline QWidget* BesideTheDialog(QWidget* dialog) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(estopreach::kStandInName) && w->isVisible() && w->parentWidget() == dialog &&
        !w->geometry().intersects(dialog->frameGeometry()))
      return w;
  return nullptr;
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
  // Moved over the control, as a user may leave it: the stand-in is beside
  // it.
  bool overTheControl = false;
};

// What the dialog left of the emergency stop.
struct Seen {
  bool dialogUp = false;           // the dialog came up
  bool placed = false;             // it stood where the row means: over the control or clear of it
  bool droppedByTheWindow = false; // the click on the blocked window did not stop
  bool standIn = false;            // a stand-in over the control
  bool stopped = false;            // the stand-in's click stopped
  bool dialogKeptActive = false;   // the dialog kept the active window and the keyboard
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
  check(seen.standIn, "no stand-in over the control");
  check(seen.stopped, "the stand-in's click did not stop");
  check(seen.dialogKeptActive, "the stand-in took the active window from the dialog");
  check(seen.answered, "the dialog did not answer");
  check(seen.standInGone, "the stand-in outlived the dialog");
  return faults;
}

// Runs the row's dialog; once it is up, clicks `window` at `control` (a
// marked emergency stop the dialog blocks), then the control's stand-in,
// `stopped` telling whether the stop reached the drive; then answers the
// dialog by its keyboard. A dialog over the control is first moved below
// it, where a user would put it, unless the row moves it over it. The
// picture of the desk with the dialog and the stand-in (and `alsoShown`, a
// window between them) is saved to `picture`.
inline Seen ClickPast(QWidget* window, QWidget* control, const Row& row, const std::function<bool()>& stopped,
                      const QString& picture, QWidget* alsoShown = nullptr) {
  Seen seen;
  QPointer<QDialog> dialog;
  const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
  QPointer<QTimer> poll = new QTimer(qApp);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || !d->inherits(row.dialogClass) || !d->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    dialog = d;
    seen.dialogUp = true;
    if (row.overTheControl) d->move(at.topLeft() - QPoint(40, 20));
    else if (d->frameGeometry().intersects(at)) d->move(d->x(), at.bottom() + 40);
    seen.placed = d->frameGeometry().intersects(at) == row.overTheControl;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, control->rect().center()));
    QTest::qWait(300);
    seen.droppedByTheWindow = !stopped();
    QWidget* standIn = nullptr;
    twtest::WaitFor(
        [&] { return (standIn = row.overTheControl ? BesideTheDialog(dialog) : At(at.center())) != nullptr; }, 3000);
    seen.standIn = standIn != nullptr;
    if (dialog) Desk(window, {alsoShown, dialog.data(), standIn}).save(picture);
    if (standIn) {
      QTest::mouseClick(standIn->windowHandle(), Qt::LeftButton, {}, standIn->rect().center());
      seen.stopped = twtest::WaitFor(stopped, 5000);
    }
    seen.dialogKeptActive = dialog && QApplication::activeWindow() == dialog &&
                            QGuiApplication::focusWindow() == dialog->windowHandle();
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
  seen.standInGone = twtest::WaitFor([&] { return !AnyShown(); }, 2000);
  return seen;
}

}  // namespace standin
