#include "WindowPlacement.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace placement {

QPoint CentredInside(const QRect& on, const QSize& size, const QRect& area) {
  QPoint p = on.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
  p.setX(std::max(area.left(), std::min(p.x(), area.right() + 1 - size.width())));
  p.setY(std::max(area.top(), std::min(p.y(), area.bottom() + 1 - size.height())));
  return p;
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

void Place(QWidget* window, QWidget* frame) {
  const QRect area = AvailableArea(frame, window);
  const QMargins m = FrameMargins(window);
  const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
  const QSize size = window->size();
  if (size.width() > room.width() || size.height() > room.height())
    window->resize(std::min(size.width(), room.width()), std::min(size.height(), room.height()));
  const QSize outer = window->size().grownBy(m);
  const QRect on = frame ? frame->frameGeometry() : area;
  // move() places the outer frame's corner for a top-level window.
  window->move(CentredInside(on, outer, area));
}

}  // namespace

void ShowCentred(QWidget* window, QWidget* frame) {
  if (!window) return;
  // The size the layout asks for, before the window is first shown.
  if (QLayout* layout = window->layout()) layout->activate();
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  Place(window, frame);
  window->show();
  window->raise();
  window->activateWindow();
  // Work done on the first show may change the size; the window manager
  // reports the frame only once the window is mapped.
  QTimer::singleShot(0, window, [window, frame, size = window->size()] {
    if (window->size() != size || !window->windowHandle() || !window->windowHandle()->frameMargins().isNull())
      Place(window, frame);
  });
}

}  // namespace placement
