#include "CDriveAccessLock.h"

#include <algorithm>
#include <chrono>

namespace {
thread_local int t_urgent = 0;
}  // namespace

CDriveAccessLock::Urgent::Urgent() { ++t_urgent; }
CDriveAccessLock::Urgent::~Urgent() { --t_urgent; }

bool CDriveAccessLock::Acquire(const std::function<bool()>* giveUp, uint32_t sliceMs, bool resume) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(m_mutex);
  if (resume) {
    // The holder steps aside for the urgent callers and takes its turn
    // again right after them.
    if (m_urgentInLine == 0 || m_depth != 1 || m_owner != me) return true;
    m_depth = 0;
    m_owner = std::thread::id();
  } else if (m_depth > 0 && m_owner == me) {
    ++m_depth;
    return true;
  }
  const bool urgent = !resume && t_urgent > 0;
  const uint64_t ticket = m_nextTicket++;
  if (urgent || resume) {
    m_line.insert(m_line.begin() + static_cast<long>(m_urgentInLine), ticket);
    if (urgent) ++m_urgentInLine;
  } else {
    m_line.push_back(ticket);
  }
  if (resume) m_turn.notify_all();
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
      if (urgent) --m_urgentInLine;
      m_turn.notify_all();  // the next in line may be first now
      return false;
    }
  }
  m_line.pop_front();
  if (urgent) --m_urgentInLine;
  m_owner = me;
  m_depth = 1;
  return true;
}

void CDriveAccessLock::lock() { Acquire(nullptr, 0); }

bool CDriveAccessLock::LockUnless(const std::function<bool()>& giveUp, uint32_t sliceMs) {
  return Acquire(&giveUp, sliceMs);
}

void CDriveAccessLock::YieldToUrgent() { Acquire(nullptr, 0, true); }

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
