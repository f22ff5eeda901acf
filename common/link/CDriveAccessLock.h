#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The drive-access lock: re-entrant, and handed out in the order it was
// asked for. A thread that takes it back to back (the status poll, a
// parameter refresh, a watch pass) queues behind a caller already waiting,
// so that a worker's stop write is not passed over while the line is busy.
// Usable with std::lock_guard and std::unique_lock.
class CDriveAccessLock {
 public:
  CDriveAccessLock() = default;
  CDriveAccessLock(const CDriveAccessLock&) = delete;
  CDriveAccessLock& operator=(const CDriveAccessLock&) = delete;

  void lock();
  // Taken only when this thread holds it already, or it is free with no one
  // waiting.
  bool try_lock();
  void unlock();
  // Waits for its turn; gives up (false, leaving the line) once giveUp() is
  // true, checked every sliceMs.
  bool LockUnless(const std::function<bool()>& giveUp, uint32_t sliceMs);

  // Callers waiting for their turn (tests).
  size_t Waiting() const;

 private:
  bool Acquire(const std::function<bool()>* giveUp, uint32_t sliceMs);

  mutable std::mutex m_mutex;
  std::condition_variable m_turn;
  std::thread::id m_owner;
  int m_depth = 0;
  std::deque<uint64_t> m_line;  // tickets of the waiting callers, first come first
  uint64_t m_nextTicket = 0;
};
