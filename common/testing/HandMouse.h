#pragma once
// The mouse as the hand works it: a press or release of the left button
// over a widget, delivered through its window the way the window system
// delivers it (a window blocked by a modal one gets nothing; the program's
// idea of which buttons are down follows the hand).
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace twtest {

inline QPoint AtCentreOf(QWidget* w, QWidget* top) { return w->mapTo(top, w->rect().center()); }

inline void HandPress(QWidget* w) {
  QWidget* top = w->window();
  QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, AtCentreOf(w, top));
}

// Released over w, whatever the window does with it by then (w may be
// hidden, disabled or under a modal box).
inline void HandRelease(QWidget* w) {
  QWidget* top = w->window();
  QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, AtCentreOf(w, top));
}

}  // namespace twtest
