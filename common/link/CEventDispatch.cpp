#include "CEventDispatch.h"

#include <chrono>

#include "CThread.h"

CEventDispatch::CEventDispatch(CModbusRTU2* owner) : m_pOwner(owner) {}

CEventDispatch::~CEventDispatch() {
  for (int i = 0; i < kEvents; ++i) Set(i);
}

void CEventDispatch::Set(int index) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled[index] = true;
  }
  m_cv.notify_all();
}

void CEventDispatch::Reset(int index) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_signalled[index] = false;
}

int CEventDispatch::WaitAny(uint32_t timeoutMs) {
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
  std::unique_lock<std::mutex> guard(m_lock);
  for (;;) {
    for (int i = 0; i < kEvents; ++i) {
      if (m_signalled[i]) {
        m_signalled[i] = false;  // auto-reset: one waiter per signal
        return i;
      }
    }
    if (CThread::CurrentQuitRequested()) return -2;
    auto now = clock::now();
    if (now >= deadline) return -1;
    // Wake at least every 5 ms to notice a quit request of the calling worker.
    auto slice = std::min<clock::duration>(deadline - now, std::chrono::milliseconds(5));
    m_cv.wait_for(guard, slice);
  }
}

int CEventDispatch::TryTake() {
  std::lock_guard<std::mutex> guard(m_lock);
  for (int i = 0; i < kEvents; ++i) {
    if (m_signalled[i]) {
      m_signalled[i] = false;
      return i;
    }
  }
  return -1;
}
