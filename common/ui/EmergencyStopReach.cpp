#include "EmergencyStopReach.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace estopreach {
namespace {

constexpr const char* kMark = "tw_emergencyStop";

std::vector<QPointer<QObject>>& MarkedObjects() {
  static std::vector<QPointer<QObject>> marked;
  return marked;
}

// The control's click, as its own button gives it.
void Press(QWidget* control) {
  auto* tool = qobject_cast<QToolButton*>(control);
  if (tool && tool->defaultAction()) tool->defaultAction()->trigger();
  else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->click();
}

// The top window a window hangs from (its parent windows' chain).
QWidget* RootWindow(QWidget* w) {
  w = w->window();
  while (w->parentWidget()) w = w->parentWidget()->window();
  return w;
}

// Whether the modal window keeps input from the control's window, as Qt
// decides it: an application-modal one from every window but its own; a
// window-modal one from the windows of its own hierarchy.
bool BlockedBy(QWidget* control, QWidget* modal) {
  QWidget* window = control->window();
  if (window == modal || modal->isAncestorOf(window)) return false;
  for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    if (w == modal) return false;
  return modal->windowModality() == Qt::ApplicationModal || RootWindow(window) == RootWindow(modal);
}

// A modal window (a message box, a dialog run to its end) keeps the mouse
// from every other window, a marked control's too, and Qt drops those
// presses before any filter sees them. While it is up, each marked control
// it blocks and does not cover gets a stand-in: a frameless window of the
// modal one's own (so that Qt gives it input) over the control, showing
// it; its click is the control's. It takes no focus: the box keeps the
// keyboard, and the stand-in goes with the box.
class StandIn : public QWidget {
 public:
  StandIn(QWidget* modal, QWidget* control)
      : QWidget(modal, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
        m_control(control),
        m_picture(control->grab()) {
    setObjectName(kStandInName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setToolTip(control->toolTip());
    setGeometry(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (m_control && m_control->isEnabled()) Press(m_control);
  }

 private:
  QPointer<QWidget> m_control;
  QPixmap m_picture;
};

// The marked controls now on screen: the marked buttons, and the tool
// buttons of the marked actions.
std::vector<QWidget*> ShownControls() {
  std::vector<QWidget*> shown;
  auto& marked = MarkedObjects();
  marked.erase(std::remove_if(marked.begin(), marked.end(), [](const QPointer<QObject>& o) { return o.isNull(); }),
               marked.end());
  for (const QPointer<QObject>& o : marked) {
    std::vector<QWidget*> candidates;
    if (auto* action = qobject_cast<QAction*>(o.data())) {
      for (QObject* a : action->associatedObjects())
        if (auto* tool = qobject_cast<QToolButton*>(a)) candidates.push_back(tool);
    } else if (auto* w = qobject_cast<QWidget*>(o.data())) {
      candidates.push_back(w);
    }
    for (QWidget* w : candidates)
      if (w->isVisible() && w->isEnabled() && !w->window()->isMinimized() && !w->visibleRegion().isEmpty())
        shown.push_back(w);
  }
  return shown;
}

void PlaceStandIns(QWidget* modal) {
  for (QWidget* control : ShownControls()) {
    if (!BlockedBy(control, modal)) continue;
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    // Under the box itself the box is what the user sees.
    if (modal->frameGeometry().intersects(at)) continue;
    (new StandIn(modal, control))->show();
  }
}

void RemoveStandIns(QWidget* modal) {
  for (QWidget* w : modal->findChildren<QWidget*>(kStandInName, Qt::FindDirectChildrenOnly)) {
    w->hide();
    w->deleteLater();
  }
}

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
    if (!watched->isWidgetType()) return false;
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->isModal() && w->objectName() != QLatin1String(kStandInName)) {
        RemoveStandIns(w);
        if (event->type() == QEvent::Show) PlaceStandIns(w);
      }
      return false;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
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
    Press(control);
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
  MarkedObjects().emplace_back(button);
  Install();
}

void Mark(QAction* action) {
  if (!action) return;
  action->setProperty(kMark, true);
  MarkedObjects().emplace_back(action);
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
