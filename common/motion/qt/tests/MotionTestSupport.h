#pragma once
#include <QElapsedTimer>
#include <QTest>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "CMotionDialog.h"

// What the motion dialogs' tests share over either transport: the
// (register, value) writes a drive received, filtered and counted, and a
// wait that keeps the windows answering.
namespace motiontest {

using Writes = std::vector<std::pair<uint16_t, uint32_t>>;

inline Writes Only(const Writes& all, std::initializer_list<uint16_t> regs) {
  Writes out;
  for (const auto& w : all)
    for (uint16_t r : regs)
      if (w.first == r) out.push_back(w);
  return out;
}

// The writes since the log was cleared, less the keep-alives that lead
// them: those of watch passes that ran before the command under test was
// posted. The window's queue runs one thing at a time, so a pass under way
// when a button is clicked ends, its keep-alive reaching the drive, before
// the clicked command starts; a keep-alive after the command's first write
// is kept and shows.
inline Writes AfterKeepAlives(const Writes& all, std::pair<uint16_t, uint32_t> keepAlive) {
  auto first = all.begin();
  while (first != all.end() && *first == keepAlive) ++first;
  return Writes(first, all.end());
}

inline int Count(const Writes& all, uint16_t reg, uint32_t value) {
  int n = 0;
  for (const auto& w : all) n += w.first == reg && w.second == value;
  return n;
}

inline bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

// The window's drive commands done and their completions in.
inline void Settle(QWidget* w) {
  if (auto* d = qobject_cast<CMotionDialog*>(w->window())) WaitFor([d] { return d->DriveIdle(); });
  QTest::qWait(10);
}
inline void Click(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton);
  Settle(w);
}
inline void Release(QWidget* w) {
  QTest::mouseRelease(w, Qt::LeftButton);
  Settle(w);
}
// Closes the window; its close writes go out after it.
inline void Close(QWidget* w) {
  w->close();
  Settle(w);
}

}  // namespace motiontest
