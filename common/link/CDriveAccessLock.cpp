#include "CDriveAccessLock.h"

#include <algorithm>
#include <chrono>

bool CDriveAccessLock::Acquire(const std::function<bool()>* giveUp, uint32_t sliceMs) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(m_mutex);
  if (m_depth > 0 && m_owner == me) {
    ++m_depth;
    return true;
  }
  const uint64_t ticket = m_nextTicket++;
  m_line.push_back(ticket);
  const auto myTurn = [&] { return m_depth == 0 && m_line.front() == ticket; };
  while (!myTurn()) {
    if (!giveUp) {
      m_turn.wait(lock);
      continue;
    }
    m_turn.wait_for(lock, std::chrono::milliseconds(std::max<uint32_t>(sliceMs, 1)));
    if (myTurn()) break;
    lock.unlock();
    const bool stop = (*giveUp)();
    lock.lock();
    if (stop && !myTurn()) {
      m_line.erase(std::find(m_line.begin(), m_line.end(), ticket));
      m_turn.notify_all();  // the next in line may be first now
      return false;
    }
  }
  m_line.pop_front();
  m_owner = me;
  m_depth = 1;
  return true;
}

void CDriveAccessLock::lock() { Acquire(nullptr, 0); }

bool CDriveAccessLock::LockUnless(const std::function<bool()>& giveUp, uint32_t sliceMs) {
  return Acquire(&giveUp, sliceMs);
}

bool CDriveAccessLock::try_lock() {
  std::lock_guard lock(m_mutex);
  const std::thread::id me = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == me) {
    ++m_depth;
    return true;
  }
  if (m_depth > 0 || !m_line.empty()) return false;
  m_owner = me;
  m_depth = 1;
  return true;
}

void CDriveAccessLock::unlock() {
  std::lock_guard lock(m_mutex);
  if (m_depth <= 0 || --m_depth > 0) return;
  m_owner = std::thread::id();
  m_turn.notify_all();
}

size_t CDriveAccessLock::Waiting() const {
  std::lock_guard lock(m_mutex);
  return m_line.size();
}
