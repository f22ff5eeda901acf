#include "CDriveAccessLock.h"

#include <algorithm>
#include <chrono>

namespace {
thread_local int t_rank = CDriveAccessLock::kOrdinary;
thread_local CDriveAccessLock::Turn* t_turn = nullptr;  // taken by the thread's next wait for its lock
thread_local CDriveAccessLock::HandOver* t_handOver = nullptr;
}  // namespace

CDriveAccessLock::Urgent::Urgent() : Urgent(kUrgent, nullptr) {}
CDriveAccessLock::Urgent::Urgent(Rank rank, Turn* turn) : m_previousRank(t_rank), m_previousTurn(t_turn) {
  t_rank = std::max<int>(t_rank, rank);
  if (turn) t_turn = turn;
}
CDriveAccessLock::Urgent::~Urgent() {
  t_rank = m_previousRank;
  t_turn = m_previousTurn;
}

CDriveAccessLock::HandOver::HandOver(uint32_t boundMs, std::function<bool()> keepIf)
    : m_boundMs(boundMs), m_keepIf(std::move(keepIf)), m_previous(t_handOver) {
  t_handOver = this;
}

CDriveAccessLock::HandOver::~HandOver() {
  t_handOver = m_previous;
  const std::thread::id me = std::this_thread::get_id();
  for (const auto& [lock, firstLetGo] : m_locks) {
    if (m_previous) {
      // The scope around this one decides when its command has ended.
      auto& outer = m_previous->m_locks;
      if (std::find_if(outer.begin(), outer.end(), [lock = lock](const auto& l) { return l.first == lock; }) == outer.end())
        outer.emplace_back(lock, firstLetGo);
      if (!m_keep) continue;
    }
    std::lock_guard guard(lock->m_mutex);
    // Taken for an urgent request since, or kept for another thread now.
    if (lock->m_keptFor != me) continue;
    if (m_keep) lock->KeepForLocked(m_boundMs);
    else lock->m_keptFor = std::thread::id();
    lock->WakeFirstLocked();
  }
}

CDriveAccessLock::Rank CDriveAccessLock::CurrentRank() { return static_cast<Rank>(t_rank); }

bool CDriveAccessLock::KeptFromLocked(int rank, std::thread::id thread) const {
  return rank < kUrgent && m_keptFor != std::thread::id() && thread != m_keptFor && Clock::now() < m_keptUntil;
}

void CDriveAccessLock::TakenLocked(int rank) {
  if (rank >= kUrgent && m_keptFor == std::this_thread::get_id()) m_keptFor = std::thread::id();
}

void CDriveAccessLock::KeepForLocked(uint32_t boundMs) {
  m_keptFor = std::this_thread::get_id();
  m_keptUntil = Clock::now() + std::chrono::milliseconds(boundMs);
}

uint64_t CDriveAccessLock::QueueLocked(int rank) {
  const uint64_t ticket = m_nextTicket++;
  const std::thread::id me = std::this_thread::get_id();
  // (Kept from the others of its rank, it must not wait behind them.)
  const bool keptForMe = rank < kUrgent && m_keptFor == me && Clock::now() < m_keptUntil;
  const auto behind = std::find_if(m_line.begin(), m_line.end(),
                                   [rank, keptForMe](const Ticket& t) { return keptForMe ? t.rank <= rank : t.rank < rank; });
  m_line.insert(behind, Ticket{ticket, rank});
  if (rank >= kEmergencyStop) m_stopMark = StopMark{std::chrono::steady_clock::now(), m_lastGatedSend};
  return ticket;
}

void CDriveAccessLock::MakeHandedTryLocked(std::unique_lock<std::mutex>& lock, int busy) {
  if (m_line.empty()) return;
  Turn* const turn = m_line.front().turn;
  if (!turn || turn->m_handed != Turn::Handed::kWaiting) return;
  if (busy >= 0 && (turn->m_target < 0 || turn->m_target == busy)) return;
  turn->m_handed = Turn::Handed::kRunning;
  // The try holds the lock as the emergency stop does: no holder's
  // step-aside passes it, and its own requests take the lock again inside.
  const int depth = m_depth, rank = m_ownerRank;
  const std::function<bool()> attempt = std::move(turn->m_firstTry);
  m_owner = std::this_thread::get_id();
  m_depth = 1;
  m_ownerRank = kEmergencyStop;
  lock.unlock();
  bool wentThrough = false;
  {
    const First first;
    wentThrough = attempt();
  }
  lock.lock();
  m_depth = depth;
  m_ownerRank = rank;
  // The turn stays first in line (its caller takes it next), and lives
  // until it is taken or given up, which waits for this try.
  turn->m_handed = wentThrough ? Turn::Handed::kWentThrough : Turn::Handed::kFailed;
  m_handedDone.notify_all();
  // Its caller, if it waits for the outcome already (AwaitHandedTry).
  for (const Ticket& t : m_line)
    if (t.turn == turn && t.wake) t.wake->notify_one();
}

void CDriveAccessLock::EraseLocked(uint64_t ticket) {
  const auto it = std::find_if(m_line.begin(), m_line.end(), [ticket](const Ticket& t) { return t.id == ticket; });
  if (it != m_line.end()) m_line.erase(it);
}

bool CDriveAccessLock::HandedTryFirstLocked() const {
  return !m_line.empty() && m_line.front().turn && m_line.front().turn->m_handed == Turn::Handed::kWaiting;
}

void CDriveAccessLock::WakeFirstLocked() {
  if (!m_line.empty() && m_line.front().wake) m_line.front().wake->notify_one();
}

bool CDriveAccessLock::MustYieldLocked() const {
  if (m_line.empty() || m_ownerRank >= kEmergencyStop) return false;
  // Around a sequence only the emergency stop passes.
  return m_line.front().rank >= (m_depth == 1 ? kUrgent : kEmergencyStop);
}

CDriveAccessLock::Turn::Turn(CDriveAccessLock& lock) : m_lock(lock) {
  std::lock_guard guard(lock.m_mutex);
  m_ticket = lock.QueueLocked(kEmergencyStop);
  for (Ticket& t : lock.m_line)
    if (t.id == m_ticket) t.turn = this;
}

void CDriveAccessLock::Turn::HandFirstTry(std::function<bool()> attempt, int target) {
  std::lock_guard guard(m_lock.m_mutex);
  if (m_used || m_handed != Handed::kNone || !attempt) return;
  m_firstTry = std::move(attempt);
  m_target = target;
  m_handed = Handed::kWaiting;
  // The lock let go for this turn since its making, before the try was
  // handed (a holder stepping aside or letting go meanwhile): a thread in
  // line behind it wakes and makes the try, not the turn's caller once it
  // comes.
  if (m_lock.m_depth != 0 || m_lock.m_line.empty() || m_lock.m_line.front().turn != this) return;
  for (const Ticket& t : m_lock.m_line)
    if (t.wake) {
      t.wake->notify_one();
      break;
    }
}

CDriveAccessLock::Turn::~Turn() {
  std::unique_lock guard(m_lock.m_mutex);
  // A holder making the handed try uses this turn until it is done.
  m_lock.m_handedDone.wait(guard, [this] { return m_handed != Handed::kRunning; });
  if (m_used) return;
  m_lock.EraseLocked(m_ticket);
  m_lock.WakeFirstLocked();  // the next in line may be first now
}

bool CDriveAccessLock::Acquire(const std::function<bool()>* giveUp, uint32_t sliceMs, bool resume, int busy) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(m_mutex);
  int depth = 1, rank = kOrdinary;
  uint64_t ticket;
  if (resume) {
    if (m_depth == 0 || m_owner != me || !MustYieldLocked()) return true;
    // A stop to the peer the holder is busy with waits for its unlock.
    if (busy >= 0 && m_line.front().turn && m_line.front().turn->m_target == busy) return true;
    // An emergency stop's first try handed over goes out now, from here.
    MakeHandedTryLocked(lock, busy);
    if (!MustYieldLocked()) return true;
    // The holder steps aside for the callers it yields to and takes its
    // turn again right after them, before the rest of the line.
    depth = m_depth;
    rank = m_ownerRank;
    const int place = depth == 1 ? kOrdinary : kUrgent;
    ticket = m_nextTicket++;
    const auto behind = std::find_if(m_line.begin(), m_line.end(), [place](const Ticket& t) { return t.rank <= place; });
    m_line.insert(behind, Ticket{ticket, place});
    m_depth = 0;
    m_owner = std::thread::id();
    WakeFirstLocked();
  } else if (m_depth > 0 && m_owner == me) {
    ++m_depth;
    return true;
  } else {
    rank = t_rank;
    // A turn taken earlier for this thread is already in line.
    Turn* const turn =
        rank >= kEmergencyStop && t_turn && &t_turn->m_lock == this && !t_turn->m_used ? t_turn : nullptr;
    if (turn) {
      ticket = turn->m_ticket;
      turn->m_used = true;
    } else {
      ticket = QueueLocked(rank);
    }
  }
  // (Also a holder back in line: it stepped aside between two tries, with
  // nothing of its request on the line.)
  const auto kept = [&] { return KeptFromLocked(rank, me); };
  const auto myTurn = [&] { return m_depth == 0 && m_line.front().id == ticket && !kept(); };
  // Only this caller's own wake-up rouses it: a lock let go wakes the one
  // caller whose turn it is, not every waiter to fight over the mutex just
  // as that caller's request goes out.
  std::condition_variable wake;
  for (Ticket& t : m_line)
    if (t.id == ticket) t.wake = &wake;
  while (!myTurn()) {
    if (m_depth == 0 && HandedTryFirstLocked()) {
      // The lock free, an emergency stop first in line whose worker has yet
      // to come: the first thread here makes the stop's first try, holding
      // the lock for it, and then waits on.
      m_owner = me;
      m_depth = 1;
      m_ownerRank = kOrdinary;
      MakeHandedTryLocked(lock);
      m_depth = 0;
      m_owner = std::thread::id();
      WakeFirstLocked();  // the stop's worker, if it waits already
      continue;
    }
    if (!giveUp) {
      // Kept for another thread's next urgent request: until its bound at
      // the latest.
      if (kept()) wake.wait_until(lock, m_keptUntil);
      else wake.wait(lock);
      continue;
    }
    wake.wait_for(lock, std::chrono::milliseconds(std::max<uint32_t>(sliceMs, 1)));
    if (myTurn()) break;
    lock.unlock();
    const bool stop = (*giveUp)();
    lock.lock();
    if (stop && !myTurn()) {
      EraseLocked(ticket);
      WakeFirstLocked();  // the next in line may be first now
      return false;
    }
  }
  m_line.pop_front();
  m_owner = me;
  m_depth = depth;
  m_ownerRank = rank;
  TakenLocked(rank);
  return true;
}

void CDriveAccessLock::lock() { Acquire(nullptr, 0); }

bool CDriveAccessLock::LockUnless(const std::function<bool()>& giveUp, uint32_t sliceMs) {
  return Acquire(&giveUp, sliceMs);
}

void CDriveAccessLock::YieldToUrgent(int busy) { Acquire(nullptr, 0, true, busy); }

void CDriveAccessLock::MakeHandedTryWhileWaiting(int busy) {
  std::unique_lock lock(m_mutex);
  if (m_depth == 0 || m_owner != std::this_thread::get_id() || busy < 0) return;
  MakeHandedTryLocked(lock, busy);
}

bool CDriveAccessLock::try_lock() {
  std::lock_guard lock(m_mutex);
  const std::thread::id me = std::this_thread::get_id();
  if (m_depth > 0 && m_owner == me) {
    ++m_depth;
    return true;
  }
  if (m_depth > 0 || !m_line.empty() || KeptFromLocked(t_rank, me)) return false;
  m_owner = me;
  m_depth = 1;
  m_ownerRank = t_rank;
  TakenLocked(t_rank);
  return true;
}

void CDriveAccessLock::unlock() {
  const bool urgentLetGo = t_handOver && t_handOver->m_keepUrgent && t_rank >= kUrgent;
  HandOver* const handOver =
      t_handOver && (urgentLetGo || !t_handOver->m_keepIf || t_handOver->m_keepIf()) ? t_handOver : nullptr;
  std::unique_lock lock(m_mutex);
  if (m_depth <= 0) return;
  if (m_depth == 1) {
    // The lock goes to an emergency stop: its first try handed over goes
    // out from here, before the lock is let go.
    MakeHandedTryLocked(lock);
  }
  if (--m_depth > 0) return;
  m_owner = std::thread::id();
  if (handOver) {
    // Kept until the bound from the scope's first let-go, however often the
    // thread takes the lock again meanwhile: work that goes on trying a
    // silent drive (each request let go, the next asked for at once) keeps
    // the others out for the bound, not for as long as it runs.
    auto& locks = handOver->m_locks;
    auto it = std::find_if(locks.begin(), locks.end(), [this](const auto& l) { return l.first == this; });
    const Clock::time_point now = Clock::now();
    if (it == locks.end()) it = locks.insert(locks.end(), {this, now});
    Clock::time_point until = it->second + std::chrono::milliseconds(handOver->m_boundMs);
    // An urgent request goes before the ordinary ones anyway: held from its
    // let-go to the thread's next request, the line keeps out only an
    // ordinary try that would slip in between, and the bound counts from
    // this let-go.
    if (urgentLetGo) until = std::max(until, now + std::chrono::milliseconds(handOver->m_boundMs));
    if (now < until) {
      m_keptFor = std::this_thread::get_id();
      m_keptUntil = until;
    }
  }
  WakeFirstLocked();
}

bool CDriveAccessLock::EmergencyStopWaitingLocked() const {
  return m_depth > 0 && m_owner == std::this_thread::get_id() && m_ownerRank < kEmergencyStop && !m_line.empty() &&
         m_line.front().rank >= kEmergencyStop;
}

CDriveAccessLock::SendGate::SendGate(CDriveAccessLock& lock) : m_lock(lock), m_hold(lock.m_mutex) {}

bool CDriveAccessLock::SendGate::StopWaiting() {
  if (m_lock.EmergencyStopWaitingLocked()) return true;
  m_lock.m_lastGatedSend = std::chrono::steady_clock::now();
  return false;
}

CDriveAccessLock::StopMark CDriveAccessLock::LastStopMark() const {
  std::lock_guard lock(m_mutex);
  return m_stopMark;
}

CDriveAccessLock::StopMark CDriveAccessLock::MarkNow() const {
  std::lock_guard lock(m_mutex);
  return StopMark{std::chrono::steady_clock::now(), m_lastGatedSend};
}

bool CDriveAccessLock::FirstTryWentThrough() const {
  std::lock_guard lock(m_mutex);
  return t_turn && &t_turn->m_lock == this && t_turn->m_used && t_turn->m_handed == Turn::Handed::kWentThrough;
}

bool CDriveAccessLock::AwaitHandedTry() {
  std::unique_lock lock(m_mutex);
  Turn* const turn = t_turn && &t_turn->m_lock == this && !t_turn->m_used ? t_turn : nullptr;
  if (!turn) return false;
  const auto ticket = [&]() -> Ticket* {
    for (Ticket& t : m_line)
      if (t.id == turn->m_ticket) return &t;
    return nullptr;
  };
  const auto ready = [&] {
    return turn->m_handed == Turn::Handed::kNone || turn->m_handed == Turn::Handed::kFailed ||
           turn->m_handed == Turn::Handed::kWentThrough ||
           (m_depth == 0 && !m_line.empty() && m_line.front().id == turn->m_ticket);
  };
  // Woken as its caller would be: at the try's end, or as the lock is let
  // go to it.
  std::condition_variable wake;
  while (!ready()) {
    if (Ticket* t = ticket()) t->wake = &wake;
    wake.wait(lock);
  }
  if (Ticket* t = ticket()) t->wake = nullptr;
  if (turn->m_handed != Turn::Handed::kWentThrough) return false;
  turn->m_used = true;
  EraseLocked(turn->m_ticket);
  WakeFirstLocked();  // the next in line may be first now
  return true;
}

bool CDriveAccessLock::HandedTryFailed() const {
  std::lock_guard lock(m_mutex);
  return t_turn && &t_turn->m_lock == this && !t_turn->m_used && t_turn->m_handed == Turn::Handed::kFailed;
}

bool CDriveAccessLock::HandTryAgain(std::function<bool()> attempt) {
  std::lock_guard lock(m_mutex);
  Turn* const turn = t_turn && &t_turn->m_lock == this && !t_turn->m_used ? t_turn : nullptr;
  if (!turn || !attempt || turn->m_handed != Turn::Handed::kFailed) return false;
  // Free, or held by this thread: no holder to hand it to.
  if (m_depth == 0 || m_owner == std::this_thread::get_id()) return false;
  turn->m_firstTry = std::move(attempt);
  turn->m_handed = Turn::Handed::kWaiting;
  return true;
}

size_t CDriveAccessLock::Waiting() const {
  std::lock_guard lock(m_mutex);
  return m_line.size();
}
