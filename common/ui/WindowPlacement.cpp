#include "WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

namespace placement {

QPoint CentredInside(const QRect& on, const QSize& size, const QRect& area) {
  QPoint p = on.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
  p.setX(std::max(area.left(), std::min(p.x(), area.right() + 1 - size.width())));
  p.setY(std::max(area.top(), std::min(p.y(), area.bottom() + 1 - size.height())));
  return p;
}

QRect FrameRect(QWidget* frame) {
  if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    if (screen)
      return (frame->windowState() & Qt::WindowFullScreen) ? screen->geometry() : screen->availableGeometry();
  }
  return frame->frameGeometry();
}

namespace {

// The frame the window manager puts round the window: known once the
// window has been mapped, else the title bar and borders the style draws.
QMargins FrameMargins(QWidget* window) {
  if (QWindow* w = window->windowHandle()) {
    const QMargins m = w->frameMargins();
    if (!m.isNull()) return m;
  }
  const QRect outer = window->frameGeometry(), inner = window->geometry();
  if (outer != inner)
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
  const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

QRect AvailableArea(QWidget* frame, QWidget* window) {
  QScreen* screen = frame ? frame->screen() : window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void Place(QWidget* window, QWidget* frame, QWidget* region) {
  QRect area = AvailableArea(frame, window);
  QRect on = frame ? FrameRect(frame) : area;
  if (region && region->isVisible()) {
    area = area.intersected(QRect(region->mapToGlobal(QPoint(0, 0)), region->size()));
    on = area;
  }
  const QMargins m = FrameMargins(window);
  const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
  const QSize size = window->size();
  if (size.width() > room.width() || size.height() > room.height())
    window->resize(std::min(size.width(), room.width()), std::min(size.height(), room.height()));
  const QSize outer = window->size().grownBy(m);
  // move() places the outer frame's corner for a top-level window.
  window->move(CentredInside(on, outer, area));
}

// Keeps a placed window placed while its own layout changes its size (a
// part shown once the window's start-up reads are in), until the user moves
// or resizes it: then it stays where the user put it.
class KeepPlaced : public QObject {
 public:
  KeepPlaced(QWidget* window, QWidget* frame, QWidget* region)
      : QObject(window), m_window(window), m_frame(frame), m_region(region) {
    window->installEventFilter(this);
  }
  void Placed() { m_at = m_window->pos(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != m_window || m_placing || e->type() != QEvent::Resize) return false;
    if (e->spontaneous() || m_window->pos() != m_at) {
      // The user (or the window manager for the user) moved or sized it.
      m_window->removeEventFilter(this);
      return false;
    }
    if (m_window->isVisible() && !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
      m_placing = true;
      Place(m_window, m_frame.data(), m_region.data());
      m_placing = false;
      Placed();
    }
    return false;
  }

 private:
  QWidget* m_window;
  QPointer<QWidget> m_frame, m_region;
  QPoint m_at;
  bool m_placing = false;
};

KeepPlaced* KeeperOf(QWidget* window) {
  for (QObject* child : window->children())
    if (auto* keep = dynamic_cast<KeepPlaced*>(child)) return keep;
  return nullptr;
}

// Places the window once its layout has given it its size, and again after
// its first show: work done then may change the size, and the window
// manager reports the frame only once the window is mapped.
void PlaceNowAndShown(QWidget* window, QWidget* frame, QWidget* region, const std::function<void()>& show) {
  if (QLayout* layout = window->layout()) layout->activate();
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  Place(window, frame, region);
  KeepPlaced* keep = KeeperOf(window);
  if (!keep) keep = new KeepPlaced(window, frame, region);
  keep->Placed();
  QPointer<QWidget> regionGuard(region);
  QTimer::singleShot(0, window, [window, frame, regionGuard, size = window->size()] {
    if (window->size() != size || !window->windowHandle() || !window->windowHandle()->frameMargins().isNull()) {
      Place(window, frame, regionGuard.data());
      if (KeepPlaced* keep = KeeperOf(window)) keep->Placed();
    }
  });
  if (show) show();
}

}  // namespace

void ShowCentred(QWidget* window, QWidget* frame, QWidget* region) {
  if (!window) return;
  PlaceNowAndShown(window, frame, region, [window] {
    window->show();
    window->raise();
    window->activateWindow();
  });
}

void PlaceCentred(QWidget* window, QWidget* frame) {
  if (window) PlaceNowAndShown(window, frame, nullptr, nullptr);
}

}  // namespace placement
