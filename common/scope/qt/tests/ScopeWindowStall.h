// How long a window's thread went without handling its events: the longest
// gap between the ticks of a 2 ms timer, from the call until done() holds
// (or boundMs passed). The oscilloscope's windows never wait for the drive.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>

template <typename F>
qint64 LongestStall(F done, int boundMs, bool* ended) {
  QElapsedTimer sinceTick, total;
  qint64 longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
  sinceTick.start();
  total.start();
  tick.start(2);
  while (!done() && total.elapsed() < boundMs) QTest::qWait(2);
  *ended = done();
  return std::max(longest, sinceTick.elapsed());
}
