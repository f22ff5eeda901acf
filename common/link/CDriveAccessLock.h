#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The drive-access lock: re-entrant, and handed out in the order it was
// asked for. A thread that takes it back to back (the status poll, a
// parameter refresh, a watch pass) queues behind a caller already waiting,
// so that a worker's stop write is not passed over while the line is busy.
// Two ranks go before the ordinary callers:
// - urgent (a watch of a moving axis, a lost-link stop): handed the lock
//   before every ordinary caller already waiting; a holder between two tries
//   of its request lets it pass (YieldToUrgent);
// - the emergency stop (First): before every other caller, urgent ones
//   included, and every holder between two tries lets it pass, also one
//   that holds the lock around a sequence (a write and its error). Its turn
//   may be taken at the click, before its worker runs (Turn).
// Within a rank, first come, first served.
// A command that must be confirmed (a release, a stop) runs inside a
// HandOver: ordinary callers of other threads are not handed the line
// between its requests, and when it ended unconfirmed, not until its
// thread's next urgent request (the window's lost-link step) has taken it,
// or a short bound has passed. So does a window's other work once a stop
// has been posted behind it: cut short, it leaves the line to the stop.
// Usable with std::lock_guard and std::unique_lock.
class CDriveAccessLock {
 public:
  enum Rank : int { kOrdinary = 0, kUrgent = 1, kEmergencyStop = 2 };

  // The emergency stop's turn taken now for a caller that asks for the lock
  // a little later (a stop handed to its worker): from its making, the lock
  // is handed to no other caller before it, save an earlier emergency stop,
  // a holder between two tries steps aside for it, and a request of the
  // holder's not yet handed to the port does not go out before it
  // (SendGate). The caller takes it
  // by asking inside a First scope made on it; a turn never taken is given
  // up when it is destroyed.
  class Turn {
   public:
    explicit Turn(CDriveAccessLock& lock);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // The turn's first try, handed to the holder: the thread that lets the
    // lock go to this turn (at its unlock, or stepping aside between two
    // tries) makes it on its own thread right then, holding the lock, so
    // that it goes out right after the exchange on the line, without
    // waiting for the turn's caller to wake. The caller still takes its
    // turn afterwards and reads the outcome (FirstTryWentThrough). Set
    // before the turn is taken. With the lock free at the time, the first
    // other thread to ask for it (or to wake in line) makes it before it
    // waits on; when none comes, the caller makes every try itself. target
    // (0 or more) names what the try addresses, one of several peers behind
    // the lock (a slave): a holder waiting in the middle of its request for
    // another peer's answer makes the try then (MakeHandedTryWhileWaiting).
    void HandFirstTry(std::function<bool()> attempt, int target = -1);

   private:
    friend class CDriveAccessLock;
    enum class Handed { kNone, kWaiting, kRunning, kFailed, kWentThrough };
    CDriveAccessLock& m_lock;
    uint64_t m_ticket;
    bool m_used = false;  // under the lock's mutex
    Handed m_handed = Handed::kNone;  // under the lock's mutex
    std::function<bool()> m_firstTry;
    int m_target = -1;
  };

  // While one lives on a thread, its turns come before the ordinary ones
  // (in their own order among urgent callers).
  class Urgent {
   public:
    Urgent();
    ~Urgent();
    Urgent(const Urgent&) = delete;
    Urgent& operator=(const Urgent&) = delete;

   protected:
    Urgent(Rank rank, Turn* turn);

   private:
    int m_previousRank;
    Turn* m_previousTurn;
  };

  // While one lives on a thread, every lock the thread lets go is kept for
  // it (with keepIf, only when keepIf() is true at the time): ordinary
  // callers of other threads are not handed that lock until the thread
  // takes it again for an urgent request, or boundMs have passed since the
  // scope first let it go so (taken and let go again meanwhile, it is kept
  // no longer). The thread's own requests, of any rank, and every urgent
  // caller and emergency stop go as before. Ended, the scope gives the locks back
  // at once, unless Keep() was called: then each still kept stays so for
  // boundMs more, for the urgent step its thread makes next. Nothing waits
  // longer than the bound for it. keepIf is asked by unlock(), with no
  // lock held; it takes none. The locks let go inside outlive the scope.
  class HandOver {
   public:
    explicit HandOver(uint32_t boundMs, std::function<bool()> keepIf = {});
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // The command ended unconfirmed (its lost-link step follows), or was cut
    // short by a stop posted behind it.
    void Keep() { m_keep = true; }
    // Each lock let go by an urgent request of the thread is kept for it
    // too, for boundMs from that let-go: a watch whose urgent requests go
    // one after another keeps the line from its last one until it knows
    // what the drive's silence means (its end, and Keep(), or a pass that
    // goes on and gives the line back at its end).
    void KeepUrgentLetGos() { m_keepUrgent = true; }

   private:
    friend class CDriveAccessLock;
    uint32_t m_boundMs;
    std::function<bool()> m_keepIf;
    bool m_keep = false;
    bool m_keepUrgent = false;
    HandOver* m_previous;
    // Let go inside the scope, each with its first let-go.
    std::vector<std::pair<CDriveAccessLock*, std::chrono::steady_clock::time_point>> m_locks;
  };

  // The emergency stop's scope: while one lives on a thread, its turns come
  // before every other caller's. Made on a Turn, the thread's first wait
  // for that lock takes the turn.
  class First : public Urgent {
   public:
    First() : Urgent(kEmergencyStop, nullptr) {}
    explicit First(Turn* turn) : Urgent(kEmergencyStop, turn) {}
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

  // Called by the holder between two steps of one request (its tries, and
  // before its first): a waiting emergency stop has its turn now, whatever
  // the holder's depth (unless the holder is an emergency stop itself); an
  // urgent caller has it when the holder holds the lock once (not around a
  // sequence). The holder then goes on before every ordinary caller, with
  // its depth as it was. With busy (0 or more), the holder is in the middle
  // of its work with that peer (one of several behind the lock) and no
  // exchange of it is under way: an emergency stop's turn for that peer is
  // not let pass then, nor its handed try made; it goes at the unlock.
  void YieldToUrgent(int busy = -1);

  // Called by the holder in the middle of one request, while it waits for
  // the answer of peer busy, or between two steps of its work with that
  // peer, with none of its exchanges under way: a waiting emergency stop
  // whose first try was handed over for another peer has that try made now,
  // on this thread, holding the lock as at an unlock; the holder's work
  // then goes on. Nothing else passes, and the turn stays in line for its
  // caller.
  void MakeHandedTryWhileWaiting(int busy);

  // The send gate, made by the holder right where a request goes out: its
  // last look for a waiting emergency stop and the start of the request's
  // write are one step against the click. An emergency stop's turn is put
  // in line under the same mutex (a Turn's making: the click as every
  // sender sees it), so a request either was handed to the port before
  // that (the exchange on the line) or its look finds the stop waiting and
  // nothing of it goes out. Lives from the look to the first bytes in the
  // port's hands; nothing done under it may wait (for the port, the line or
  // another thread's lock held across a wait).
  class SendGate {
   public:
    explicit SendGate(CDriveAccessLock& lock);
    SendGate(const SendGate&) = delete;
    SendGate& operator=(const SendGate&) = delete;
    // The look: true when an emergency stop waits for the calling thread,
    // which holds the lock, to step aside (YieldToUrgent then lets it
    // pass); otherwise the request counts as sent from here.
    bool StopWaiting();

   private:
    CDriveAccessLock& m_lock;
    std::unique_lock<std::mutex> m_hold;
  };

  // The latest emergency stop's turn put in line: when (the click as the
  // senders saw it), and when the last request let through a send gate
  // before it went out (for benchmarks that place requests against a
  // click). Zero times before any.
  struct StopMark {
    std::chrono::steady_clock::time_point queuedAt;
    std::chrono::steady_clock::time_point sentBefore;
  };
  StopMark LastStopMark() const;
  // The same taken now, as a stop's turn put in line now would be (for
  // benchmarks that click without one).
  StopMark MarkNow() const;

  // The rank of the calling thread's turns: kUrgent inside an Urgent scope,
  // kEmergencyStop inside a First one.
  static Rank CurrentRank();

  // Callers waiting for their turn (tests).
  size_t Waiting() const;

  // Inside a First scope made on a turn of this lock, once the turn is
  // taken: whether a holder made the turn's first try and it went through.
  bool FirstTryWentThrough() const;
  // Inside a First scope made on a turn of this lock, before the turn is
  // taken: waits until the first try handed to the turn has been made by a
  // holder, or until the lock is free for the turn. True when that try went
  // through: the turn is given up, and its caller knows the outcome without
  // waiting for the holder to let the lock go (a transfer waiting for
  // another peer, the steps of a long set-up). False when no try was
  // handed, it failed, or the turn has come: the caller takes the lock as
  // ever.
  bool AwaitHandedTry();
  // Inside a First scope made on a turn of this lock, before the turn is
  // taken: whether a holder made the try handed to the turn and it failed.
  bool HandedTryFailed() const;
  // The same, once that try failed: the next try is handed to the holder as
  // the first was, while another thread holds the lock (its transfer
  // waiting for another peer's answer, the steps of a long set-up), so that
  // a retry does not wait for that holder to let the lock go either; the
  // caller then waits for it with AwaitHandedTry. False, and nothing
  // handed, when no handed try failed or the lock is free for the turn: the
  // caller takes its turn and makes the try itself.
  bool HandTryAgain(std::function<bool()> attempt);

 private:
  using Clock = std::chrono::steady_clock;
  struct Ticket {
    uint64_t id;
    int rank;
    Turn* turn = nullptr;  // a turn taken ahead, with perhaps a first try handed over
    // The waiting caller's own wake-up (its Acquire's), or none while no one
    // waits on the ticket (a turn not yet taken).
    std::condition_variable* wake = nullptr;
  };
  bool Acquire(const std::function<bool()>* giveUp, uint32_t sliceMs, bool resume = false, int busy = -1);
  // Puts a ticket of rank in line, behind those of its rank and above; the
  // thread the lock is kept for goes first among its rank (mutex held).
  uint64_t QueueLocked(int rank);
  // Whether the lock is kept from a caller of rank on thread (mutex held).
  bool KeptFromLocked(int rank, std::thread::id thread) const;
  // A caller of rank on this thread takes the lock: the thread the lock is
  // kept for, taking it for an urgent request, ends the keeping.
  void TakenLocked(int rank);
  // The lock kept for this thread, until boundMs from now (mutex held).
  void KeepForLocked(uint32_t boundMs);
  // Whether the holder steps aside for the first in line (mutex held).
  bool MustYieldLocked() const;
  // Whether an emergency stop waits for the calling thread, the holder, to
  // step aside (mutex held).
  bool EmergencyStopWaitingLocked() const;
  // Whether the first in line is a turn whose handed first try waits to be
  // made (mutex held).
  bool HandedTryFirstLocked() const;
  void EraseLocked(uint64_t ticket);
  // Wakes the caller first in line, the only one that may take the lock
  // next; the others sleep on (mutex held).
  void WakeFirstLocked();
  // The holder (this thread, the lock taken) makes the first try handed to
  // the turn first in line, if any (mutex held on entry and on return);
  // with busy (0 or more), only a try for another peer.
  void MakeHandedTryLocked(std::unique_lock<std::mutex>& lock, int busy = -1);

  mutable std::mutex m_mutex;
  std::condition_variable m_handedDone;  // a handed first try has ended
  std::thread::id m_owner;
  int m_depth = 0;
  int m_ownerRank = kOrdinary;
  std::deque<Ticket> m_line;  // waiting callers: higher ranks first, then first come first
  uint64_t m_nextTicket = 0;
  std::chrono::steady_clock::time_point m_lastGatedSend{};  // a send gate let a request through
  StopMark m_stopMark;
  // Kept for a thread (HandOver) until then.
  std::thread::id m_keptFor{};
  Clock::time_point m_keptUntil{};
};
