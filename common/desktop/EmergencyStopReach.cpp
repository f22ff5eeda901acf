#include "EmergencyStopReach.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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

void Remember(QObject* control) {
  auto& marked = MarkedObjects();
  if (std::find(marked.begin(), marked.end(), control) == marked.end()) marked.emplace_back(control);
}

// The control's click, as its own button gives it.
void Press(QWidget* control) {
  auto* tool = qobject_cast<QToolButton*>(control);
  if (tool && tool->defaultAction()) tool->defaultAction()->trigger();
  else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->click();
}

// The marked controls now on screen: the marked buttons, and the tool
// buttons of the marked actions.
std::vector<QWidget*> ShownControls() {
  auto& marked = MarkedObjects();
  marked.erase(std::remove_if(marked.begin(), marked.end(), [](const QPointer<QObject>& o) { return o.isNull(); }),
               marked.end());
  std::vector<QWidget*> shown;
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

// For a control a modal dialog blocks: the control's picture, and its
// click, at `place` (over the control, or beside the dialog over it). A
// tool tip's window type, as no platform activates such a window (the
// dialog keeps the active window and the keyboard) and Qt never blocks its
// input; a child of the dialog, so it goes with it.
class StandIn : public QWidget {
 public:
  StandIn(QWidget* dialog, QWidget* control, const QRect& place)
      : QWidget(dialog, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
        m_control(control),
        m_picture(control->grab()) {
    setObjectName(kStandInName);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(place);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (m_control && m_control->isEnabled()) Press(m_control);
  }

 private:
  QPointer<QWidget> m_control;
  QPixmap m_picture;
};

// Where a control under a dialog is stood in for: just outside the dialog's
// frame, on the side that keeps it nearest to the control, whole on the
// screen and clear of `avoid` (the open modal dialogs, the stand-ins already
// placed); null when no side has room.
QRect Beside(const QRect& dialog, const QRect& control, const QRect& screen, const std::vector<QRect>& avoid) {
  constexpr int kGap = 4;
  const QSize size = control.size();
  const auto along = [](int at, int low, int high) { return std::clamp(at, low, std::max(low, high)); };
  const int y = along(control.y(), screen.top(), screen.bottom() + 1 - size.height());
  const int x = along(control.x(), screen.left(), screen.right() + 1 - size.width());
  const QRect sides[] = {
      QRect(QPoint(dialog.left() - kGap - size.width(), y), size),
      QRect(QPoint(dialog.right() + 1 + kGap, y), size),
      QRect(QPoint(x, dialog.top() - kGap - size.height()), size),
      QRect(QPoint(x, dialog.bottom() + 1 + kGap), size),
  };
  QRect best;
  int bestDistance = 0;
  for (const QRect& side : sides) {
    if (!screen.contains(side) || side.intersects(dialog)) continue;
    if (std::any_of(avoid.begin(), avoid.end(), [&](const QRect& a) { return a.intersects(side); })) continue;
    const int distance = (side.center() - control.center()).manhattanLength();
    if (best.isNull() || distance < bestDistance) {
      best = side;
      bestDistance = distance;
    }
  }
  return best;
}

// One modal dialog's stand-ins, from the loop that runs while it is up
// until it hides. Dialogs opened while one is up stack: only the top one's
// stand-ins are shown.
class DialogReach : public QObject {
 public:
  // endsWithTheDialog: owned by the dialog and gone once it hides (a dialog
  // shown modal without a loop of its own); otherwise its owner's, for one
  // run of the dialog's loop.
  DialogReach(QDialog* dialog, bool endsWithTheDialog)
      : QObject(endsWithTheDialog ? dialog : nullptr), m_dialog(dialog), m_endsWithTheDialog(endsWithTheDialog) {
    Stack().push_back(this);
    dialog->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { PlaceSoon(); });
    // A zero timer fires in the first loop that runs: the dialog's own, or,
    // for one shown without one, the loop it was shown from.
    QTimer::singleShot(0, this, [this] {
      m_running = true;
      Place();
    });
  }
  ~DialogReach() override { Leave(); }

 protected:
  // The dialog, the controls stood for and their windows: where one of
  // them moves, the stand-ins follow; a control hidden loses its own.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show: PlaceSoon(); break;
      case QEvent::Hide:
        if (watched != m_dialog) {
          PlaceSoon();
        } else if (event->spontaneous()) {
          // Minimised, the dialog is still open: its stand-ins come back
          // with it.
          Clear();
        } else {
          Leave();
          if (m_endsWithTheDialog) deleteLater();
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  static std::vector<DialogReach*>& Stack() {
    static std::vector<DialogReach*> stack;
    return stack;
  }

  // Stand-ins go by hiding at once and deleting later: one may be in its
  // own click (a box asked by the stop itself).
  void Clear() {
    for (const QPointer<QWidget>& w : m_standIns) {
      if (!w) continue;
      w->hide();
      w->setObjectName(QString());
      w->deleteLater();
    }
    m_standIns.clear();
  }

  // From the loop, once the event that asked for it is over.
  void PlaceSoon() {
    if (m_placeDue || !m_running || m_left) return;
    m_placeDue = true;
    QTimer::singleShot(0, this, [this] {
      m_placeDue = false;
      Place();
    });
  }

  // The modal dialog over a control: this one where it overlaps the
  // control, or one open below it that is what shows at the control.
  QWidget* CoveringDialog(QWidget* control, const QRect& at) const {
    if (m_dialog->frameGeometry().intersects(at)) return m_dialog;
    if (ControlAt(at.center()) == control) return nullptr;
    const QWidget* top = QApplication::widgetAt(at.center());
    if (!top) return nullptr;
    for (DialogReach* open : Stack())
      if (open->m_dialog && open->m_dialog->isVisible() && open->m_dialog == top->window()) return open->m_dialog;
    return nullptr;
  }

  void Place() {
    if (m_left || !m_dialog) return;
    Clear();
    if (!m_running || Stack().back() != this || !m_dialog->isVisible() || m_dialog->isMinimized() ||
        QGuiApplication::applicationState() != Qt::ApplicationActive)
      return;
    for (DialogReach* below : Stack())
      if (below != this) below->Clear();
    // Clear of: the open modal dialogs, and the stand-ins placed.
    std::vector<QRect> avoid;
    for (DialogReach* open : Stack())
      if (open->m_dialog && open->m_dialog->isVisible()) avoid.push_back(open->m_dialog->frameGeometry());
    for (QWidget* control : ShownControls()) {
      // The dialog is modal to the whole program: every window but its own
      // is blocked.
      if (control->window() == m_dialog || m_dialog->isAncestorOf(control)) continue;
      const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
      QRect place = at;
      if (const QWidget* cover = CoveringDialog(control, at)) {
        // Under a modal dialog that dialog is what the user sees: the
        // stand-in goes beside it.
        const QScreen* screen = QGuiApplication::screenAt(at.center());
        if (!screen) screen = control->screen();
        place = Beside(cover->frameGeometry(), at, screen->availableGeometry(), avoid);
        if (place.isNull()) continue;
      } else if (ControlAt(at.center()) != control) {
        // Under another of the program's windows, that window is.
        continue;
      }
      avoid.push_back(place);
      m_standIns.emplace_back(new StandIn(m_dialog, control, place));
      m_standIns.back()->show();
      control->installEventFilter(this);
      control->window()->installEventFilter(this);
    }
  }

  // The dialog hid (answered, closed by its work or with the program), or
  // its loop is over: its stand-ins go, and the dialog below it, if one
  // waits, gets its own back in its loop.
  void Leave() {
    if (m_left) return;
    m_left = true;
    Clear();
    auto& stack = Stack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (stack.empty()) return;
    QPointer<DialogReach> below(stack.back());
    QTimer::singleShot(0, below, [below] {
      if (below) below->Place();
    });
  }

  QPointer<QDialog> m_dialog;
  std::vector<QPointer<QWidget>> m_standIns;
  const bool m_endsWithTheDialog;
  bool m_running = false;
  bool m_placeDue = false;
  bool m_left = false;
};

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
  Remember(button);
  Install();
}

void Mark(QAction* action) {
  if (!action) return;
  action->setProperty(kMark, true);
  Remember(action);
  Install();
}

QWidget* ControlAt(const QPoint& globalPosition) {
  for (QWidget* w = QApplication::widgetAt(globalPosition); w; w = w->parentWidget()) {
    if (w->isWindow() && w->windowType() == Qt::Popup) return nullptr;
    if (Marked(w)) return w->isEnabled() && w->isVisible() ? w : nullptr;
  }
  return nullptr;
}

int Exec(QDialog& dialog) {
  // Its stand-ins go when the loop returns, whatever ended it.
  DialogReach reach(&dialog, false);
  return dialog.exec();
}

void ShowModal(QDialog& dialog) {
  dialog.setModal(true);
  dialog.show();
  // Placed from the loop the dialog was shown from, once it is back.
  new DialogReach(&dialog, true);
}

}  // namespace estopreach
