#include "CJOGButton.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

// The window of w is blocked by the modal window shown last: every other
// window when it is application modal, its parent windows when it is
// window modal. Windows of the modal one itself are not blocked.
bool BlockedByModal(const QWidget* w) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  const QWidget* top = w->window();
  for (const QWidget* p = top; p; p = p->parentWidget())
    if (p == modal) return false;
  if (modal->windowModality() == Qt::ApplicationModal) return true;
  for (const QWidget* p = modal->parentWidget(); p; p = p->parentWidget())
    if (p->window() == top) return true;
  return false;
}

// A widget deleted by its parent's destructor is no longer among the
// parent's children while its own destructor runs; one deleted on its own
// still is.
bool DeletedWithItsParent(const QObject* o) { return o->parent() && !o->parent()->children().contains(o); }

}  // namespace

CJOGButton::CJOGButton(QWidget* parent, int controlId) : QPushButton(parent), m_id(controlId) {
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) ReleaseSoon();
  });
}

CJOGButton::~CJOGButton() {
  const bool due = m_held || m_releaseDue;
  EndHold();
  m_releaseDue = false;
  // Deleted on its own, its window lives on and is told. Deleted with its
  // window, the window's own close writes stop the drive: the window is
  // partly gone already and must not be called.
  if (due && !DeletedWithItsParent(this)) Tell(kReleased);
}

void CJOGButton::ReleaseNow() {
  const bool due = m_held || m_releaseDue;
  EndHold();
  m_releaseDue = false;
  if (due) Tell(kReleased);
}

bool CJOGButton::TellAfterPress(QObject* context, std::function<void()> tell) {
  auto* jog = qobject_cast<CJOGButton*>(QApplication::focusWidget());
  if (!jog || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
    tell();
    return false;
  }
  jog->m_refuse = true;
  QMetaObject::invokeMethod(
      context,
      [jog = QPointer<CJOGButton>(jog), tell = std::move(tell)] {
        if (jog) jog->m_refuse = false;
        tell();
      },
      Qt::QueuedConnection);
  return true;
}

bool CJOGButton::MayPress() const {
  return (QGuiApplication::mouseButtons() & Qt::LeftButton) && isVisible() && isEnabled() && !m_blocked &&
         !BlockedByModal(this);
}

void CJOGButton::Tell(unsigned code) { emit Command((static_cast<unsigned>(m_id) & 0xFFFFu) | (code << 16)); }

void CJOGButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QPushButton::mousePressEvent(event);
    return;
  }
  // A release still to be told goes first.
  TellDueRelease();
  const bool refused = m_refuse;
  m_refuse = false;
  if (refused || m_held || !MayPress()) {
    // The press came too late (the button is up again), to a button that
    // cannot be used now, or after a check that failed: it starts nothing.
    event->accept();
    return;
  }
  QPushButton::mousePressEvent(event);
  m_held = true;
  // Every release of the left button, wherever it is delivered, ends the hold.
  qApp->installEventFilter(this);
  Tell(kPressed);
}

void CJOGButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) Release();
}

void CJOGButton::EndHold() {
  if (!m_held) return;
  m_held = false;
  qApp->removeEventFilter(this);
  setDown(false);
}

void CJOGButton::Release() {
  if (!m_held) {
    TellDueRelease();  // the release seen on its way here, told now
    return;
  }
  EndHold();
  Tell(kReleased);
}

void CJOGButton::ReleaseSoon() {
  if (!m_held) return;
  EndHold();
  m_releaseDue = true;
  QMetaObject::invokeMethod(this, &CJOGButton::TellDueRelease, Qt::QueuedConnection);
}

void CJOGButton::TellDueRelease() {
  if (!m_releaseDue) return;
  m_releaseDue = false;
  Tell(kReleased);
}

bool CJOGButton::eventFilter(QObject* watched, QEvent* event) {
  if (m_held) {
    switch (event->type()) {
      case QEvent::MouseButtonRelease:
        // Delivered to another window or widget, or to this button's window
        // on its way here: the hold is over.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched != this) ReleaseSoon();
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // While the button is held the mouse is its own; delivered to
        // another widget, it was grabbed away.
        if (watched != this && watched->isWidgetType()) ReleaseSoon();
        break;
      case QEvent::UngrabMouse:
        ReleaseSoon();
        break;
      default:
        break;
    }
  }
  return QPushButton::eventFilter(watched, event);
}

bool CJOGButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowBlocked:
      m_blocked = true;
      ReleaseSoon();
      break;
    case QEvent::WindowUnblocked:
      m_blocked = false;
      break;
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
      ReleaseSoon();
      break;
    default:
      break;
  }
  return QPushButton::event(event);
}

void CJOGButton::focusOutEvent(QFocusEvent* event) {
  QPushButton::focusOutEvent(event);
  ReleaseSoon();
}

void CJOGButton::hideEvent(QHideEvent* event) {
  QPushButton::hideEvent(event);
  ReleaseSoon();
}

void CJOGButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if ((event->type() == QEvent::EnabledChange && !isEnabled()) ||
      (event->type() == QEvent::ActivationChange && !isActiveWindow()))
    ReleaseSoon();
}
