#include "CDriveCommands.h"

#include "CDriveAccessLock.h"
#include "CThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
}

struct CDriveCommands::Context::State {
  struct Item {
    uint64_t seq;
    Kind kind;
    Work work;
    Confirmed confirm;  // an owed command: work is empty
    int firstTries = 0;
    std::function<void(bool)> deliver;
    QPointer<QObject> receiver;
  };

  mutable std::mutex mutex;
  mutable std::condition_variable wake;
  std::deque<Item> queue;
  uint64_t nextSeq = 1;
  std::atomic<uint64_t> lastMustRun{0};
  bool running = false;
  bool runningMustRun = false;
  bool passRunning = false;
  std::atomic<bool> endTold{false};  // by the pass running (Context::EndTold)
  // Commands the drive has not confirmed, in posting order; changed by the
  // worker only (under mutex).
  std::deque<Confirmed> owed;
  Clock::time_point lastOwedTry{};

  Pass pass;
  int restMs = 100;
  std::function<void(int)> deliverEnd;
  QPointer<QObject> repeatReceiver;
  uint64_t repeatGeneration = 0;
  Clock::time_point lastPass{};

  std::atomic<bool> released{false};
  Clock::time_point deadline{};  // set once, before released is raised
  std::shared_ptr<std::atomic<bool>> detached = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> finished{false};
  bool ended = false;  // the worker's loop is over (under mutex)
  std::unique_ptr<CThread> worker = std::make_unique<CThread>();
  // After Release: raises the worker's quit at the deadline, so that a drive
  // request still being tried then ends.
  std::thread deadlineWatch;

  bool Expired() const { return released.load() && Clock::now() >= deadline; }
  bool OwedDue() const { return !owed.empty() && Clock::now() >= lastOwedTry + std::chrono::milliseconds(kOwedRetryMs); }
  // Whether a must-run command was posted after seq: the work running is
  // cut short, and the line it lets go is kept for that command (it goes
  // next, not behind another window's reader for a whole try).
  std::function<bool()> CutShort(uint64_t seq) const {
    return [this, seq] { return lastMustRun.load() > seq; };
  }

  void Run();
  // One round over what is owed, each once with one try; the confirmed go.
  // Called and returns with lock held.
  void TryOwed(std::unique_lock<std::mutex>& lock);
};

namespace {

// Every queue handed over by its window, until its worker has been joined.
struct Released {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::shared_ptr<CDriveCommands::Context::State>> states;

  void Reap() {
    for (auto it = states.begin(); it != states.end();) {
      if ((*it)->finished.load()) {
        (*it)->worker.reset();  // joins it
        if ((*it)->deadlineWatch.joinable()) (*it)->deadlineWatch.join();
        it = states.erase(it);
      } else {
        ++it;
      }
    }
  }
  ~Released() {
    std::unique_lock lock(mutex);
    const auto until = Clock::now() + std::chrono::seconds(2);
    for (;;) {
      Reap();
      if (states.empty() || ended.wait_until(lock, until) == std::cv_status::timeout) break;
    }
    Reap();
    // Program exit with a worker still in a drive request: it keeps its state.
    for (auto& s : states) new std::shared_ptr<CDriveCommands::Context::State>(std::move(s));
    states.clear();
  }
};

Released& ReleasedQueues() {
  static Released r;
  return r;
}

// A completion as a queued call on the application's thread, run only while
// the receiver exists and its queue has not detached.
template <class... A>
std::function<void(A...)> Deliverer(QObject* receiver, std::function<void(A...)> fn,
                                    std::shared_ptr<std::atomic<bool>> detached) {
  if (!receiver || !fn) return {};
  QPointer<QObject> guard(receiver);
  return [guard, fn = std::move(fn), detached](A... args) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || detached->load()) return;
    QMetaObject::invokeMethod(
        app,
        [guard, fn, detached, args...] {
          if (guard && !detached->load()) fn(args...);
        },
        Qt::QueuedConnection);
  };
}

}  // namespace

CThread* CDriveCommands::Context::Thread() const { return m_state->worker.get(); }

void CDriveCommands::Context::Report(std::function<void()> fn) const {
  const auto& guard = *static_cast<const QPointer<QObject>*>(m_receiver);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn || m_state->detached->load()) return;  // the window is looked at on its own thread
  QMetaObject::invokeMethod(
      app,
      [guard, fn = std::move(fn), detached = m_state->detached] {
        if (guard && !detached->load()) fn();
      },
      Qt::QueuedConnection);
}

void CDriveCommands::Context::EndTold() const { m_state->endTold = true; }

bool CDriveCommands::Context::Interrupted() const {
  if (m_state->Expired()) return true;
  return m_kind != kMustRun && m_state->lastMustRun.load() > m_seq;
}

bool CDriveCommands::Context::Sleep(int ms) const {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock lock(m_state->mutex);
  while (!Interrupted()) {
    if (Clock::now() >= until) return true;
    auto t = until;
    if (m_state->released.load()) t = std::min(t, m_state->deadline);
    m_state->wake.wait_until(lock, t);
  }
  return false;
}

void CDriveCommands::Context::State::TryOwed(std::unique_lock<std::mutex>& lock) {
  const std::deque<Confirmed> round = owed;
  running = true;
  runningMustRun = true;
  worker->m_bQuit = 0;
  lock.unlock();
  std::vector<bool> confirmed;
  for (const Confirmed& c : round) {
    CDriveAccessLock::Urgent urgent;
    confirmed.push_back(c(1));
  }
  lock.lock();
  // Only the worker changes the list: it still begins with this round.
  std::deque<Confirmed> left;
  for (size_t i = 0; i < owed.size(); ++i)
    if (i >= confirmed.size() || !confirmed[i]) left.push_back(std::move(owed[i]));
  owed = std::move(left);
  lastOwedTry = Clock::now();
  running = false;
  runningMustRun = false;
  wake.notify_all();
}

void CDriveCommands::Context::State::Run() {
  std::unique_lock lock(mutex);
  for (;;) {
    if (released.load() && ((queue.empty() && owed.empty()) || Clock::now() >= deadline)) break;
    if (!queue.empty()) {
      // What is owed goes out before anything else of the queue but another
      // stop (which the owed retry would only delay over a silent line).
      if (!owed.empty() && queue.front().kind != kMustRun) TryOwed(lock);
      if (queue.empty()) continue;
      Item item = std::move(queue.front());
      queue.pop_front();
      const bool skip = item.kind == kPress && (lastMustRun.load() > item.seq || !owed.empty());
      running = true;
      runningMustRun = item.kind == kMustRun;
      worker->m_bQuit = 0;  // a quit raised for the command before
      lock.unlock();
      bool ran = !skip;
      if (item.confirm) {
        {
          // A release or stop is urgent: it goes out between two tries of
          // another window's request on the line (after an emergency stop),
          // not after all of them. Its requests go as one sequence for the
          // ordinary callers; unconfirmed, the line waits a moment for the
          // lost-link step its window posts on hearing of it, rather than
          // going to a reader for a whole try first.
          CDriveAccessLock::HandOver handOver(kHandOverMs);
          CDriveAccessLock::Urgent urgent;
          ran = item.confirm(item.firstTries);
          if (!ran) handOver.Keep();
        }
        if (!ran) {
          std::lock_guard owedLock(mutex);
          owed.push_back(std::move(item.confirm));
          lastOwedTry = Clock::now();
        }
      } else if (!skip && item.work) {
        CDriveAccessLock::HandOver handOver(kHandOverMs, CutShort(item.seq));
        item.work(Context(this, item.seq, item.kind, &item.receiver));
        if (CutShort(item.seq)()) handOver.Keep();
      }
      if (item.deliver) item.deliver(ran);
      item = Item{};
      lock.lock();
      running = false;
      runningMustRun = false;
      wake.notify_all();
      continue;
    }
    if (OwedDue()) {
      TryOwed(lock);
      continue;
    }
    if (pass && !released.load()) {
      const auto due = lastPass + std::chrono::milliseconds(restMs);
      if (Clock::now() < due) {
        wake.wait_until(lock, due);
        continue;
      }
      Pass p = pass;
      auto end = deliverEnd;
      const uint64_t generation = repeatGeneration;
      const uint64_t seq = nextSeq - 1;  // any command posted from now on comes after the pass
      const QPointer<QObject> receiver = repeatReceiver;
      worker->m_bQuit = 0;
      passRunning = true;
      lock.unlock();
      int code = 0;
      endTold = false;
      {
        CDriveAccessLock::HandOver handOver(kHandOverMs, CutShort(seq));
        handOver.KeepUrgentLetGos();
        code = p(Context(this, seq, kOrdinary, &receiver));
        if (CutShort(seq)() || code != 0 || endTold.load()) handOver.Keep();
      }
      lock.lock();
      passRunning = false;
      lastPass = Clock::now();
      if (code != 0 && generation == repeatGeneration) {
        pass = {};
        deliverEnd = {};
        if (end) end(code);
      }
      wake.notify_all();
      continue;
    }
    if (!owed.empty()) {
      auto until = lastOwedTry + std::chrono::milliseconds(kOwedRetryMs);
      if (released.load()) until = std::min(until, deadline);
      wake.wait_until(lock, until);
    } else if (released.load()) {
      wake.wait_until(lock, deadline);
    } else {
      wake.wait(lock);
    }
  }
  queue.clear();
  owed.clear();
  pass = {};
  deliverEnd = {};
  ended = true;
  wake.notify_all();
  lock.unlock();
  // Finished is raised under the hand-over lock, so whoever joins this
  // worker sees it only once the worker takes no lock any more.
  Released& r = ReleasedQueues();
  std::lock_guard rl(r.mutex);
  finished = true;
  r.ended.notify_all();
}

CDriveCommands::CDriveCommands() : m_state(std::make_shared<Context::State>()) {
  ReleasedQueues();  // made before any queue, so it is destroyed after them
  // The state outlives the worker: its owner, then the hand-over list,
  // keeps it until the worker has been joined.
  Context::State* state = m_state.get();
  m_state->worker->Start([state](CThread*) { state->Run(); });
}

CDriveCommands::~CDriveCommands() { Release(0); }

void CDriveCommands::Post(Kind kind, Work work, QObject* receiver, Done done) {
  auto deliver = Deliverer<bool>(receiver, std::move(done), m_state->detached);
  std::lock_guard lock(m_state->mutex);
  const uint64_t seq = m_state->nextSeq++;
  if (kind == kMustRun) {
    m_state->lastMustRun = seq;
    // The drive requests and pauses of the command running wake now.
    if (!m_state->runningMustRun) m_state->worker->SetQuit();
  }
  m_state->queue.push_back({seq, kind, std::move(work), {}, 0, std::move(deliver), QPointer<QObject>(receiver)});
  m_state->wake.notify_all();
}

void CDriveCommands::PostOwed(Confirmed work, int firstTries, QObject* receiver, std::function<void(bool)> done) {
  auto deliver = Deliverer<bool>(receiver, std::move(done), m_state->detached);
  std::lock_guard lock(m_state->mutex);
  const uint64_t seq = m_state->nextSeq++;
  m_state->lastMustRun = seq;
  if (!m_state->runningMustRun) m_state->worker->SetQuit();
  Context::State::Item item{seq, kMustRun, {}, std::move(work), std::max(1, firstTries), std::move(deliver),
                            QPointer<QObject>(receiver)};
  m_state->queue.push_back(std::move(item));
  m_state->wake.notify_all();
}

bool CDriveCommands::Owing() const {
  std::lock_guard lock(m_state->mutex);
  return !m_state->owed.empty();
}

void CDriveCommands::Post(Kind kind, Work work, QObject* receiver, std::function<void()> done) {
  Done d;
  if (done) d = [done = std::move(done)](bool) { done(); };
  Post(kind, std::move(work), receiver, std::move(d));
}

void CDriveCommands::Repeat(Pass pass, int restMs, QObject* receiver, std::function<void(int)> onEnd) {
  auto end = Deliverer<int>(receiver, std::move(onEnd), m_state->detached);
  std::lock_guard lock(m_state->mutex);
  m_state->pass = std::move(pass);
  m_state->restMs = restMs;
  m_state->deliverEnd = std::move(end);
  m_state->repeatReceiver = receiver;
  m_state->lastPass = Clock::now();
  ++m_state->repeatGeneration;
  m_state->wake.notify_all();
}

void CDriveCommands::StopRepeating() {
  std::lock_guard lock(m_state->mutex);
  m_state->pass = {};
  m_state->deliverEnd = {};
  ++m_state->repeatGeneration;
}

void CDriveCommands::QuitRunning() {
  std::lock_guard lock(m_state->mutex);
  if (m_state->running || m_state->passRunning) m_state->worker->SetQuit();
}

bool CDriveCommands::Idle() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->queue.empty() && !m_state->running;
}

void CDriveCommands::Detach() { m_state->detached->store(true); }

void CDriveCommands::Release(int boundMs) {
  Detach();
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->released.load()) return;
    m_state->deadline = Clock::now() + std::chrono::milliseconds(std::max(0, boundMs));
    m_state->released = true;
    m_state->pass = {};
    m_state->deliverEnd = {};
    m_state->wake.notify_all();
    // A pass running is told to quit: it ends after the request in flight,
    // on the worker, which the hand-over list keeps until then. Nothing is
    // waited for here: a pass refers to nothing of its window (its reports
    // find the window gone).
    if (m_state->passRunning) m_state->worker->SetQuit();
    Context::State* state = m_state.get();
    m_state->deadlineWatch = std::thread([state] {
      std::unique_lock l(state->mutex);
      if (!state->wake.wait_until(l, state->deadline, [state] { return state->ended; })) state->worker->SetQuit();
    });
  }
  Released& r = ReleasedQueues();
  std::lock_guard rl(r.mutex);
  r.Reap();
  r.states.push_back(m_state);
}

bool CDriveCommands::DrainReleased(int ms) {
  Released& r = ReleasedQueues();
  std::unique_lock lock(r.mutex);
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    r.Reap();
    if (r.states.empty()) return true;
    if (r.ended.wait_until(lock, until) == std::cv_status::timeout) {
      r.Reap();
      return r.states.empty();
    }
  }
}

bool CDriveCommands::WaitIdle(int ms) const {
  std::unique_lock lock(m_state->mutex);
  return m_state->wake.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return m_state->queue.empty() && !m_state->running; });
}
