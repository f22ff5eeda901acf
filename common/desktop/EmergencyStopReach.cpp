#include "EmergencyStopReach.h"

#include "StandInPlacement.h"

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

// For a control a modal dialog blocks: the control's picture (the part of
// it that shows, `part` in its own coordinates), and its click, at `place`
// (over that part, or beside the dialog). A tool tip's window type, as no
// platform activates such a window (the dialog keeps the active window and
// the keyboard) and Qt never blocks its input; a child of the dialog, so it
// goes with it. A left click let go inside it is the control's click,
// wherever it stands.
class StandIn : public QWidget {
 public:
  StandIn(QWidget* dialog, QWidget* control, const QRect& place, const QRect& part)
      : QWidget(dialog, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
        m_control(control),
        m_picture(control->grab(part)) {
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

// The program's windows that may lie over a control or where a stand-in
// would go: shown, not minimised, neither a popup nor a tool tip (as a
// stand-in is).
std::vector<QWidget*> OurWindows() {
  std::vector<QWidget*> ours;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (w->isVisible() && !w->isMinimized() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
      ours.push_back(w);
  }
  return ours;
}

// The program's window the user sees at a screen point: the one the mouse
// would reach there, or the one whose frame (its title bar) is there while
// its inside is what shows just beside it. Null for none of ours: nothing,
// or another program's window, which the program cannot tell apart.
QWidget* WindowAt(const QPoint& p, const std::vector<QWidget*>& ours) {
  if (QWidget* w = QApplication::widgetAt(p)) return w->window();
  for (QWidget* w : ours) {
    const QRect inside = w->geometry();
    if (!w->frameGeometry().contains(p) || inside.contains(p) || inside.isEmpty()) continue;
    const QPoint near(std::clamp(p.x(), inside.left(), inside.right()), std::clamp(p.y(), inside.top(), inside.bottom()));
    if (QWidget* at = QApplication::widgetAt(near); at && at->window() == w) return w;
  }
  return nullptr;
}

// Of the program's windows, those over `at`, a control's place in its
// window `own`: each one that shows at some point of the control.
std::vector<QRect> WindowsOver(const QRect& at, const QWidget* own, const std::vector<QWidget*>& ours) {
  std::vector<QRect> over;
  for (QWidget* w : ours) {
    if (w == own) continue;
    const QRect frame = w->frameGeometry();
    const QRect common = frame & at;
    if (common.isEmpty()) continue;
    const QPoint points[] = {common.center(), common.topLeft(), common.topRight(), common.bottomLeft(),
                             common.bottomRight()};
    if (std::any_of(std::begin(points), std::end(points), [&](const QPoint& p) { return WindowAt(p, ours) == w; }))
      over.push_back(frame);
  }
  return over;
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

  // A window of the program's shown while dialogs are up (a tool window, a
  // progress window of work under way): the top one's stand-ins keep clear
  // of it, or stand in for a control it covers.
  static void WindowShown(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    if (Stack().empty() || type == Qt::ToolTip || type == Qt::Popup) return;
    Stack().back()->PlaceSoon();
  }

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

  void Place() {
    if (m_left || !m_dialog) return;
    Clear();
    if (!m_running || Stack().back() != this || !m_dialog->isVisible() || m_dialog->isMinimized() ||
        QGuiApplication::applicationState() != Qt::ApplicationActive)
      return;
    for (DialogReach* below : Stack())
      if (below != this) below->Clear();
    const std::vector<QWidget*> ours = OurWindows();
    // Every stand-in is clear of the open modal dialogs and of the others.
    std::vector<QWidget*> dialogs;
    std::vector<QRect> taken;
    for (DialogReach* open : Stack())
      if (open->m_dialog && open->m_dialog->isVisible()) {
        dialogs.push_back(open->m_dialog);
        taken.push_back(open->m_dialog->frameGeometry());
      }
    const auto isDialog = [&](const QWidget* w) { return std::find(dialogs.begin(), dialogs.end(), w) != dialogs.end(); };
    const auto Show = [&](QWidget* control, const QRect& place, const QRect& part) {
      taken.push_back(place);
      m_standIns.emplace_back(new StandIn(m_dialog, control, place, part));
      m_standIns.back()->show();
      control->installEventFilter(this);
    };
    struct OutOfSight {
      QWidget* control;
      QRect at;
      QWidget* dialog;  // the one it goes beside
    };
    std::vector<OutOfSight> outOfSight;
    for (QWidget* control : ShownControls()) {
      // The dialog is modal to the whole program: every window but its own
      // is blocked.
      if (control->window() == m_dialog || m_dialog->isAncestorOf(control)) continue;
      const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
      if (ControlAt(at.center()) == control) {
        // In sight: over the part of it that shows, which holds its centre,
        // and never over a window lying on the rest of it.
        const QRect part = VisiblePart(at, at.center(), WindowsOver(at, control->window(), ours));
        if (!part.isNull()) Show(control, part, part.translated(-at.topLeft()));
        continue;
      }
      // Out of sight under a window of the program's own: beside the modal
      // dialog, this one or the one below it that covers it. Under another
      // program's window, or nothing the program can tell, none.
      QWidget* cover = WindowAt(at.center(), ours);
      if (!cover || cover == control->window()) continue;
      outOfSight.push_back({control, at, isDialog(cover) ? cover : m_dialog.data()});
    }
    for (const OutOfSight& o : outOfSight) {
      // Over the program's other windows only where nothing else has room;
      // over the control's own window, or a main window, as the dialog is.
      std::vector<QRect> others;
      for (QWidget* w : ours)
        if (w != o.control->window() && w->parentWidget() && !isDialog(w)) others.push_back(w->frameGeometry());
      std::vector<QRect> screens;
      for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(screen->availableGeometry());
      const QRect place = Beside(o.dialog->frameGeometry(), o.at, screens, taken, others);
      if (!place.isNull()) Show(o.control, place, QRect(QPoint(0, 0), o.at.size()));
    }
    // Any of them moved, shown or hidden, the stand-ins follow.
    for (QWidget* w : ours) w->installEventFilter(this);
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
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
      DialogReach::WindowShown(static_cast<QWidget*>(watched));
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
