#include "DialogFrames.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

class DialogFrameFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Show reaches the dialog before its window is mapped, so the window
    // manager sees the dialog's frame from the start.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isWindow() && dialog->isModal()) Apply(dialog);
    }
    // Some window managers offer minimise and maximise on every window,
    // whatever its hints say; minimising a modal box there takes the whole
    // program off the screen with it. Such a box is put back as it was.
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isWindow() && dialog->isModal() && dialog->isVisible() && (dialog->windowState() & kNotAsShown))
        Restore(dialog);
    }
    return QObject::eventFilter(watched, event);
  }

  static constexpr Qt::WindowStates kNotAsShown{Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen};

  // After the state change has been handled, so the window manager's own
  // step is over when the request to undo it goes out.
  static void Restore(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard] {
      if (!guard || !guard->isVisible() || !(guard->windowState() & kNotAsShown)) return;
      guard->setWindowState(guard->windowState() & ~kNotAsShown);
      guard->raise();
      guard->activateWindow();
    });
  }

  static void Apply(QDialog* dialog) {
    const Qt::WindowFlags was = dialog->windowFlags();
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // Without the customise hint the frame offers every button; with it,
    // the close button only where the dialog has not given it up.
    if (!(was & Qt::CustomizeWindowHint) || (was & Qt::WindowCloseButtonHint)) flags |= Qt::WindowCloseButtonHint;
    flags |= was & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    if (flags == was) return;
    dialog->overrideWindowFlags(flags);
    if (QWindow* window = dialog->windowHandle()) window->setFlags(flags);
  }
};

QPointer<DialogFrameFilter> g_filter;

}  // namespace

void InstallDialogFrames() {
  if (g_filter || !QCoreApplication::instance()) return;
  g_filter = new DialogFrameFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(g_filter);
}

bool IsDialogFrameFilter(const QObject* object) { return object && object == g_filter.data(); }
