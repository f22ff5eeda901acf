#include "EmergencyStopReach.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QToolButton>

namespace estopreach {
namespace {

constexpr const char* kMark = "tw_emergencyStop";

bool Marked(const QWidget* w) {
  if (w->property(kMark).toBool()) return true;
  const auto* tool = qobject_cast<const QToolButton*>(w);
  return tool && tool->defaultAction() && tool->defaultAction()->property(kMark).toBool();
}

// Installed on the application once the first control is marked.
class Reach : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    QWidget* popup = QApplication::activePopupWidget();
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!popup || mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->globalPosition().toPoint();
    if (popup->geometry().contains(at)) return false;  // the popup's own
    QWidget* control = ControlAt(at);
    if (!control) return false;
    // The popups close as a click elsewhere closes them; the press is the
    // control's.
    while (QWidget* open = QApplication::activePopupWidget()) {
      open->setAttribute(Qt::WA_NoMouseReplay);  // the press is not given again
      if (!open->close()) open->hide();
      if (QApplication::activePopupWidget() == open) break;
    }
    auto* tool = qobject_cast<QToolButton*>(control);
    if (tool && tool->defaultAction()) tool->defaultAction()->trigger();
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->click();
    return true;
  }
};

void Install() {
  static Reach* reach = nullptr;
  if (reach || !qApp) return;
  reach = new Reach(qApp);
  qApp->installEventFilter(reach);
}

}  // namespace

void Mark(QWidget* button) {
  if (!button) return;
  button->setProperty(kMark, true);
  Install();
}

void Mark(QAction* action) {
  if (!action) return;
  action->setProperty(kMark, true);
  Install();
}

QWidget* ControlAt(const QPoint& globalPosition) {
  for (QWidget* w = QApplication::widgetAt(globalPosition); w; w = w->parentWidget()) {
    if (w->isWindow() && w->windowType() == Qt::Popup) return nullptr;
    if (Marked(w)) return w->isEnabled() && w->isVisible() ? w : nullptr;
  }
  return nullptr;
}

}  // namespace estopreach
