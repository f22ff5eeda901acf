// Waits of tests on drive windows whose work completes after the call that
// posted it: the window's start-up reads in (the window enabled again), and
// a hold-to-run window's servo on shown (its JOG buttons enabled).
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <functional>

#include "CJOGButton.h"

namespace windowwaits {

inline bool Until(const std::function<bool()>& cond, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(5);
  }
  return true;
}

inline bool Opened(QWidget* window, int ms = 20000) {
  return Until([window] { return window->isEnabled(); }, ms);
}

inline bool JogsEnabled(QWidget* window) {
  const auto buttons = window->findChildren<CJOGButton*>();
  if (buttons.isEmpty()) return false;
  for (CJOGButton* b : buttons)
    if (!b->isEnabled()) return false;
  return true;
}

// The servo-on's completion is in: the session holds the servo on and the
// window's JOG buttons take presses.
template <class W>
bool ServoOnShown(W* window, int ms = 20000) {
  return Until([window] { return window->Session().servoOn && JogsEnabled(window); }, ms);
}

}  // namespace windowwaits
