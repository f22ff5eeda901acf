#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace twtest {

// How long the window's thread went without running its events while act
// ran and until done(): act is called from the event loop, beside a 5 ms
// timer whose ticks are clocked; the longest gap between two ticks (or the
// last one and the end), in ms. A drive request waited for on the window's
// thread shows as a gap of its time.
inline qint64 LongestStallMs(const std::function<void()>& act, const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer ticks;
  ticks.setInterval(5);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  ticks.start();
  QTimer::singleShot(0, &ticks, act);
  while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return std::max(longest, clock.elapsed() - last);
}

}  // namespace twtest
