#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CModbusRTU2;

// The master's reply events: two auto-reset events. Event 0 is the reply
// event; event 1 is signalled only when the master is destroyed, which
// releases any waiting requester.
class CEventDispatch {
 public:
  static constexpr int kEvents = 2;

  explicit CEventDispatch(CModbusRTU2* owner);
  ~CEventDispatch();

  void Set(int index);
  void Reset(int index);
  // Waits until any event is set (and consumes it) or the time-out passes.
  // Returns the index of the event, -1 on time-out, -2 when the calling
  // worker was asked to quit.
  int WaitAny(uint32_t timeoutMs);
  // The index of a set event (consumed), or -1; never waits.
  int TryTake();
  int Count() const { return kEvents; }

 private:
  CModbusRTU2* m_pOwner;
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_signalled[kEvents] = {false, false};
};
