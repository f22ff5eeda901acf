#include "CDriveAccessLock.h"

#include <algorithm>
#include <chrono>

namespace {
thread_local int t_urgent = 0;
thread_local CDriveAccessLock::Turn* t_turn = nullptr;  // taken by the thread's next wait for its lock
}  // namespace

CDriveAccessLock::Urgent::Urgent() : m_previous(t_turn) { ++t_urgent; }
CDriveAccessLock::Urgent::Urgent(Turn* turn) : m_previous(t_turn) {
  ++t_urgent;
  if (turn) t_turn = turn;
}
CDriveAccessLock::Urgent::~Urgent() {
  --t_urgent;
  t_turn = m_previous;
}

uint64_t CDriveAccessLock::QueueUrgentLocked() {
  const uint64_t ticket = m_nextTicket++;
  m_line.insert(m_line.begin() + static_cast<long>(m_urgentInLine), ticket);
  ++m_urgentInLine;
  return ticket;
}

CDriveAccessLock::Turn::Turn(CDriveAccessLock& lock) : m_lock(lock) {
  std::lock_guard guard(lock.m_mutex);
  m_ticket = lock.QueueUrgentLocked();
}

CDriveAccessLock::Turn::~Turn() {
  std::lock_guard guard(m_lock.m_mutex);
  if (m_used) return;
  const auto it = std::find(m_lock.m_line.begin(), m_lock.m_line.end(), m_ticket);
  if (it == m_lock.m_line.end()) return;
  m_lock.m_line.erase(it);
  --m_lock.m_urgentInLine;
  m_lock.m_turn.notify_all();  // the next in line may be first now
}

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
  // A turn taken earlier for this thread is already in line.
  Turn* const turn = urgent && t_turn && &t_turn->m_lock == this && !t_turn->m_used ? t_turn : nullptr;
  uint64_t ticket;
  if (turn) {
    ticket = turn->m_ticket;
    turn->m_used = true;
  } else if (urgent) {
    ticket = QueueUrgentLocked();
  } else if (resume) {
    ticket = m_nextTicket++;
    m_line.insert(m_line.begin() + static_cast<long>(m_urgentInLine), ticket);
  } else {
    ticket = m_nextTicket++;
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
