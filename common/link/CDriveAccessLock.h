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
// An emergency stop goes first: a thread inside an Urgent scope is handed
// the lock before every caller already waiting, and a holder between two
// tries of its request lets it pass (YieldToUrgent). Its turn may be taken
// at the click, before its worker runs (Turn).
// Usable with std::lock_guard and std::unique_lock.
class CDriveAccessLock {
 public:
  // An urgent turn taken now for a caller that asks for the lock a little
  // later (an emergency stop handed to its worker): from its making, the
  // lock is handed to no ordinary caller and no later urgent one before
  // it, and a holder between two tries steps aside for it. The caller takes
  // it by asking inside an Urgent scope made on it; a turn never taken is
  // given up when it is destroyed.
  class Turn {
   public:
    explicit Turn(CDriveAccessLock& lock);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    friend class CDriveAccessLock;
    CDriveAccessLock& m_lock;
    uint64_t m_ticket;
    bool m_used = false;  // under the lock's mutex
  };

  // While one lives on a thread, its turns come before the ordinary ones
  // (in their own order among urgent callers). Made on a Turn, the thread's
  // first wait for that lock takes the turn.
  class Urgent {
   public:
    Urgent();
    explicit Urgent(Turn* turn);
    ~Urgent();
    Urgent(const Urgent&) = delete;
    Urgent& operator=(const Urgent&) = delete;

   private:
    Turn* m_previous;
  };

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

  // Called by the holder between two steps of one request (its tries): when
  // an urgent caller waits and the holder holds it once, the urgent caller
  // has its turn now; the holder then goes on before every ordinary caller.
  void YieldToUrgent();

  // Callers waiting for their turn (tests).
  size_t Waiting() const;

 private:
  bool Acquire(const std::function<bool()>* giveUp, uint32_t sliceMs, bool resume = false);
  // Puts an urgent ticket in line, behind the urgent ones there (mutex held).
  uint64_t QueueUrgentLocked();

  mutable std::mutex m_mutex;
  std::condition_variable m_turn;
  std::thread::id m_owner;
  int m_depth = 0;
  std::deque<uint64_t> m_line;  // tickets of the waiting callers, first come first
  size_t m_urgentInLine = 0;    // urgent tickets, all at the front of the line
  uint64_t m_nextTicket = 0;
};
