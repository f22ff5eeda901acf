// How long a window's thread went without handling its events, from the
// call until done() holds (or boundMs passed). The oscilloscope's windows
// never wait for the drive.
#pragma once

#include "ThreadStall.h"

template <typename F>
qint64 LongestStall(F done, int boundMs, bool* ended) {
  const qint64 longest = twtest::LongestStallMs([] {}, done, boundMs);
  *ended = done();
  return longest;
}
