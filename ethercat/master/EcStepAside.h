#pragma once

namespace ecat {

// A background reader that gives way to the others: while one of these
// lives on a thread, that thread's register reads of a slave on which
// another caller's transfer has just timed out (less than kMs ago, and no
// write has got through since) fail at once as stepped aside, neither a
// lost link nor a time-out (CInterfaceModbusRtu::LastFailureSteppedAside).
// The status poll reads under one, so that a window's stop to a slave its
// own read found silent gets the line before the poll's next reply
// time-out. Writes never step aside; with scopes nested, the thread steps
// aside while any of them lives.
class EcStepAside {
 public:
  static constexpr int kMs = 500;

  EcStepAside();
  ~EcStepAside();
  EcStepAside(const EcStepAside&) = delete;
  EcStepAside& operator=(const EcStepAside&) = delete;

  // Whether the calling thread steps aside now.
  static bool Active();
};

}  // namespace ecat
