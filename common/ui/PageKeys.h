#pragma once

#include <QKeyEvent>

// A page or control that sits inside another window neither closes nor
// presses a default button: Return, Enter and Escape stop at it.
// Returns true (and accepts the event) for those keys; otherwise the caller
// hands the event on to its base class.
inline bool SwallowPageKey(QKeyEvent* event) {
  const int k = event->key();
  if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape) return false;
  event->accept();
  return true;
}
