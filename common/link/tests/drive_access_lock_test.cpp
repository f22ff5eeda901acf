// The drive-access lock: callers in the order they asked, the urgent and
// emergency-stop ranks, the turn taken at the click with its first try
// made by the holder, and the line kept for a stop's next step.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CDriveAccessLock.h"

using namespace std::chrono;

// The drive-access lock goes to its callers in the order they asked; the
// holder taking it again at once queues behind them; it is re-entrant; a
// worker's wait given up leaves the line to the next.
TEST(DriveAccessLock, TurnsGoInOrderAndAGivenUpWaitLeavesTheLine) {
  CDriveAccessLock lock;
  std::mutex orderLock;
  std::vector<int> order;
  lock.lock();
  lock.lock();  // re-entrant
  std::atomic<bool> quit{false};
  std::thread quitter([&] {
    EXPECT_FALSE(lock.LockUnless([&] { return quit.load(); }, 1));
  });
  while (lock.Waiting() < 1) std::this_thread::yield();
  std::vector<std::thread> waiters;
  for (int id : {1, 2}) {
    waiters.emplace_back([&, id] {
      std::lock_guard<CDriveAccessLock> g(lock);
      std::lock_guard<std::mutex> o(orderLock);
      order.push_back(id);
    });
    while (lock.Waiting() < static_cast<size_t>(1 + id)) std::this_thread::yield();
  }
  quit = true;
  quitter.join();
  EXPECT_EQ(2u, lock.Waiting());
  std::thread([&] { EXPECT_FALSE(lock.try_lock()); }).join();  // held, and callers wait
  lock.unlock();
  lock.unlock();
  lock.lock();  // back at once: after the two already waiting
  {
    std::lock_guard<std::mutex> o(orderLock);
    order.push_back(0);
  }
  lock.unlock();
  for (auto& t : waiters) t.join();
  EXPECT_EQ((std::vector<int>{1, 2, 0}), order);
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

// Callers of a drive-access lock on threads of their own, each noting its
// name once it holds the lock; Queue returns once the caller waits in line.
struct LockCallers {
  explicit LockCallers(CDriveAccessLock& lock) : lock(lock) {}
  void Note(const std::string& who) {
    std::lock_guard<std::mutex> o(orderLock);
    order.push_back(who);
  }
  // rank: false ordinary, true urgent (a watch, a lost-link stop); or an
  // emergency stop (kStop).
  enum Rank { kOrdinary, kUrgent, kStop };
  void Queue(const std::string& who, bool urgent) { Queue(who, urgent ? kUrgent : kOrdinary); }
  void Queue(const std::string& who, Rank rank) {
    threads.emplace_back([this, who, rank] {
      std::optional<CDriveAccessLock::Urgent> u;
      std::optional<CDriveAccessLock::First> f;
      if (rank == kUrgent) u.emplace();
      if (rank == kStop) f.emplace();
      std::lock_guard<CDriveAccessLock> g(lock);
      Note(who);
    });
    ++waiting;
    WaitInLine();
  }
  // Until `waiting` callers are in line.
  void WaitInLine() const {
    while (lock.Waiting() < waiting) std::this_thread::yield();
  }
  // Joins the callers; the order they held the lock in, from the last call on.
  std::vector<std::string> Join() {
    for (auto& t : threads) t.join();
    threads.clear();
    waiting = 0;
    std::lock_guard<std::mutex> o(orderLock);
    return std::exchange(order, {});
  }

  CDriveAccessLock& lock;
  std::mutex orderLock;
  std::vector<std::string> order;
  std::vector<std::thread> threads;
  size_t waiting = 0;
};

// An emergency stop's turn comes before every caller already waiting, and
// a holder between two tries of its request lets it pass, then goes on
// before the ordinary callers.
TEST(DriveAccessLock, AnUrgentCallerGoesFirstAndAHolderBetweenTriesLetsItPass) {
  CDriveAccessLock lock;
  LockCallers callers(lock);
  const auto note = [&](const std::string& who) { callers.Note(who); };
  lock.lock();  // the holder, in its first try
  callers.Queue("poll", false);
  callers.Queue("refresh", false);
  callers.Queue("stop 1", true);
  callers.Queue("stop 2", true);
  lock.YieldToUrgent();  // between two tries: both stops go, then the holder
  note("holder");
  lock.unlock();
  const std::vector<std::string> order = callers.Join();
  EXPECT_EQ((std::vector<std::string>{"stop 1", "stop 2", "holder", "poll", "refresh"}), order);
  // Without an urgent caller, or held twice (a sequence), the holder keeps it.
  lock.lock();
  lock.YieldToUrgent();
  lock.lock();
  callers.Queue("watch", true);
  lock.YieldToUrgent();
  note("sequence");
  lock.unlock();
  lock.unlock();
  EXPECT_EQ((std::vector<std::string>{"sequence", "watch"}), callers.Join());
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

// The emergency stop goes before the urgent callers already waiting (a
// window's watch, a lost-link stop), and every holder between tries lets it
// pass: an urgent one, and one holding the lock around a sequence (a fault
// reset's write and its error), which then goes on before the watch. An
// emergency stop holding the lock steps aside for nobody.
TEST(DriveAccessLock, TheEmergencyStopGoesBeforeTheUrgentCallersAndPassesEveryHolder) {
  CDriveAccessLock lock;
  LockCallers callers(lock);
  using R = LockCallers::Rank;
  std::atomic<int> step{0};
  const auto holder = [&](const std::string& who, R rank, int depth) {
    return std::thread([&, who, rank, depth] {
      std::optional<CDriveAccessLock::Urgent> u;
      std::optional<CDriveAccessLock::First> f;
      if (rank == R::kUrgent) u.emplace();
      if (rank == R::kStop) f.emplace();
      for (int i = 0; i < depth; ++i) lock.lock();
      step = 1;
      while (step != 2) std::this_thread::yield();
      lock.YieldToUrgent();  // between two tries
      callers.Note(who);
      for (int i = 0; i < depth; ++i) lock.unlock();
    });
  };
  struct Case {
    const char* name;
    R holderRank;
    int depth;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"a watch between its tries", R::kUrgent, 1, {"stop", "lost-link stop", "watch", "holder", "poll"}},
      {"a poll between its tries", R::kOrdinary, 1, {"stop", "lost-link stop", "watch", "holder", "poll"}},
      {"a fault reset around its write", R::kOrdinary, 2, {"stop", "holder", "lost-link stop", "watch", "poll"}},
      {"an emergency stop", R::kStop, 2, {"holder", "stop", "lost-link stop", "watch", "poll"}},
  };
  for (const Case& c : cases) {
    step = 0;
    std::thread h = holder("holder", c.holderRank, c.depth);
    while (step != 1) std::this_thread::yield();
    callers.Queue("poll", R::kOrdinary);
    callers.Queue("lost-link stop", R::kUrgent);
    callers.Queue("watch", R::kUrgent);
    callers.Queue("stop", R::kStop);
    step = 2;
    h.join();
    EXPECT_EQ(c.order, callers.Join()) << c.name;
    EXPECT_EQ(0u, lock.Waiting()) << c.name;
  }
}

// An emergency stop's turn taken at the click, before its worker asks: the
// lock, freed meanwhile, goes to none of the callers waiting nor to a later
// urgent one; a holder between tries steps aside for it; the worker's ask
// made on it takes it; a turn never taken gives the line back.
TEST(DriveAccessLock, ATurnTakenAtTheClickHoldsTheLineForItsWorker) {
  CDriveAccessLock lock;
  LockCallers callers(lock);
  std::atomic<bool> held{false}, betweenTries{false};
  std::thread holder([&] {
    lock.lock();  // in its first try
    held = true;
    while (!betweenTries) std::this_thread::yield();
    lock.YieldToUrgent();  // it steps aside for the turn, no caller of it asking yet
    callers.Note("holder");
    lock.unlock();
  });
  while (!held) std::this_thread::yield();
  callers.Queue("poll", false);
  auto turn = std::make_unique<CDriveAccessLock::Turn>(lock);  // the click
  ++callers.waiting;
  callers.Queue("later stop", true);
  betweenTries = true;
  ++callers.waiting;  // the holder back in line
  callers.WaitInLine();
  EXPECT_FALSE(lock.try_lock());
  const auto takeTurn = [&] {
    const CDriveAccessLock::First mine(turn.get());
    std::lock_guard<CDriveAccessLock> g(lock);
    std::lock_guard<CDriveAccessLock> again(lock);  // re-entrant, as a write's tries are
    callers.Note("stop");
  };
  std::thread(takeTurn).join();
  holder.join();
  EXPECT_EQ((std::vector<std::string>{"stop", "later stop", "holder", "poll"}), callers.Join());
  turn.reset();  // taken: nothing to give back
  EXPECT_EQ(0u, lock.Waiting());

  // Freed while the worker has yet to ask: still nobody else's.
  lock.lock();
  callers.Queue("poll", false);
  turn = std::make_unique<CDriveAccessLock::Turn>(lock);
  lock.unlock();
  std::thread([&] { EXPECT_FALSE(lock.try_lock()); }).join();
  std::thread(takeTurn).join();
  EXPECT_EQ((std::vector<std::string>{"stop", "poll"}), callers.Join());

  // A turn never taken (its write did not run) gives the line back.
  turn = std::make_unique<CDriveAccessLock::Turn>(lock);
  ++callers.waiting;
  callers.Queue("poll", false);
  turn.reset();
  EXPECT_EQ((std::vector<std::string>{"poll"}), callers.Join());
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

// The first try of an emergency stop whose turn was taken at the click is
// made by the holder that lets the lock go to it, on the holder's own thread
// and before any caller waiting, so that the stop's frame goes out right
// after the exchange on the line; the stop's worker then takes its turn and
// reads whether that try went through. A holder around a sequence makes it
// between two tries and then goes on; a try that failed is the worker's to
// make again. With the lock free at the click, the first other caller to ask
// makes it before it waits its turn; with none, nobody but the worker.
TEST(DriveAccessLock, AHolderMakesTheEmergencyStopsFirstTryAsItLetsTheLineGo) {
  struct Case {
    const char* name;
    bool held;         // a holder on the line at the click
    int depth;         // its hold: 1 one request, 2 around a sequence (steps aside between tries)
    bool wentThrough;  // the handed try's outcome
    std::vector<std::string> order;
    bool asker = false;  // the line free: a poll asks after the click, before the worker
    // The holder steps aside between the turn's making and the try's
    // hand-over (the click's two steps): it waits in line, and makes the try
    // once it is handed.
    bool asideFirst = false;
  };
  const Case cases[] = {
      {"one request's holder", true, 1, true, {"holder", "first try", "stop", "watch", "poll"}},
      {"a sequence's holder, between tries", true, 2, true,
       {"holder", "first try", "stop", "holder again", "watch", "poll"}},
      {"the first try failed", true, 1, false, {"holder", "first try", "stop", "watch", "poll"}},
      {"the line free at the click", false, 1, true, {"stop"}},
      {"the line free at the click, a poll asks first", false, 1, true, {"first try", "stop", "poll"}, true},
      {"a sequence's holder stepping aside in the middle of the click", true, 2, true,
       {"holder", "first try", "stop", "holder again", "watch", "poll"}, false, true},
  };
  for (const Case& c : cases) {
    CDriveAccessLock lock;
    LockCallers callers(lock);
    std::atomic<int> step{0};
    std::thread::id holderId, triedOn;
    std::thread holder;
    if (c.held) {
      holder = std::thread([&] {
        holderId = std::this_thread::get_id();
        for (int i = 0; i < c.depth; ++i) lock.lock();
        step = 1;
        while (step != 2) std::this_thread::yield();
        callers.Note("holder");
        if (c.depth == 2) {
          lock.YieldToUrgent();  // between two tries of the sequence
          callers.Note("holder again");
          lock.unlock();
        }
        lock.unlock();
      });
      while (step != 1) std::this_thread::yield();
      callers.Queue("poll", false);
      callers.Queue("watch", true);
    }
    auto turn = std::make_unique<CDriveAccessLock::Turn>(lock);  // the click
    if (c.asideFirst) {
      step = 2;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (lock.Waiting() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      ASSERT_EQ(4u, lock.Waiting()) << c.name << ": the holder never stepped aside";
    }
    std::atomic<int> tries{0};
    turn->HandFirstTry([&] {
      ++tries;
      triedOn = std::this_thread::get_id();
      // The try's own request takes the lock again inside.
      std::lock_guard<CDriveAccessLock> g(lock);
      callers.Note("first try");
      return c.wentThrough;
    });
    std::thread::id askerId;
    if (c.asker) {
      callers.threads.emplace_back([&] {
        askerId = std::this_thread::get_id();
        std::lock_guard<CDriveAccessLock> g(lock);
        callers.Note("poll");
      });
      // The worker comes once the try is made (or after a while without it).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while ((tries == 0 || lock.Waiting() < 2) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    }
    if (c.asideFirst) {
      // The worker comes once the try is made (or after a while without it).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (tries == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    bool madeByHolder = false;
    std::thread worker([&] {
      const CDriveAccessLock::First mine(turn.get());
      std::lock_guard<CDriveAccessLock> g(lock);
      madeByHolder = lock.FirstTryWentThrough();
      callers.Note("stop");
    });
    if (c.held) {
      // The worker may ask before or after the holder lets go: the try is
      // the holder's either way, the turn being first in line.
      step = 2;
      holder.join();
    }
    worker.join();
    EXPECT_EQ(c.order, callers.Join()) << c.name;
    EXPECT_EQ(c.held || c.asker ? 1 : 0, tries) << c.name;
    if (c.held) EXPECT_EQ(holderId, triedOn) << c.name << ": the try waited for another thread";
    if (c.asker) EXPECT_EQ(askerId, triedOn) << c.name << ": the try waited for the worker";
    EXPECT_EQ((c.held || c.asker) && c.wentThrough, madeByHolder) << c.name;
    turn.reset();
    EXPECT_EQ(0u, lock.Waiting()) << c.name;
    EXPECT_TRUE(lock.try_lock()) << c.name;
    lock.unlock();
  }
}


// Every kind of caller at once, each back to back: plain callers, an urgent
// one, a worker whose waits are given up now and then, a holder of a
// sequence stepping aside between its tries, and clicks whose turns are
// taken by their worker, handed to the holder or given up unused. The lock
// wakes only the caller whose turn it is: a turn that passes to a caller
// nobody woke leaves it asleep for good, and the run never ends.
TEST(DriveAccessLock, EveryCallerIsWokenWhenItsTurnComes) {
  CDriveAccessLock lock;
  std::atomic<int> inside{0}, overlaps{0}, done{0};
  const auto hold = [&] {
    if (inside.fetch_add(1) != 0) ++overlaps;
    std::this_thread::sleep_for(microseconds(20));
    inside.fetch_sub(1);
  };
  constexpr int kRounds = 300;
  std::vector<std::thread> threads;
  for (int rank : {0, 0, 1}) {
    threads.emplace_back([&, rank] {
      std::optional<CDriveAccessLock::Urgent> urgent;
      if (rank == 1) urgent.emplace();
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<CDriveAccessLock> g(lock);
        hold();
      }
      ++done;
    });
  }
  threads.emplace_back([&] {  // a worker, its wait given up every third round
    for (int i = 0; i < kRounds; ++i) {
      int slices = 0;
      if (!lock.LockUnless([&] { return i % 3 == 0 && ++slices > 1; }, 1)) continue;
      hold();
      lock.unlock();
    }
    ++done;
  });
  threads.emplace_back([&] {  // a sequence of three tries
    for (int i = 0; i < kRounds / 3; ++i) {
      std::lock_guard<CDriveAccessLock> outer(lock);
      for (int t = 0; t < 3; ++t) {
        lock.YieldToUrgent();
        std::lock_guard<CDriveAccessLock> g(lock);
        hold();
      }
    }
    ++done;
  });
  threads.emplace_back([&] {  // the clicks
    for (int i = 0; i < kRounds / 3; ++i) {
      auto turn = std::make_unique<CDriveAccessLock::Turn>(lock);
      if (i % 3 == 1) {
        turn->HandFirstTry([&] {
          std::lock_guard<CDriveAccessLock> g(lock);
          return true;
        });
      }
      if (i % 3 == 2) {
        std::this_thread::sleep_for(microseconds(50));
        turn.reset();  // never taken
        continue;
      }
      std::thread worker([&] {
        const CDriveAccessLock::First mine(turn.get());
        std::lock_guard<CDriveAccessLock> g(lock);
        hold();
      });
      worker.join();
    }
    ++done;
  });
  const auto until = steady_clock::now() + seconds(30);
  while (done < static_cast<int>(threads.size()) && steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(10));
  if (done < static_cast<int>(threads.size())) {
    ADD_FAILURE() << "callers still waiting after 30 s: " << lock.Waiting();
    std::abort();  // their threads cannot be joined
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(0, overlaps.load());
  EXPECT_EQ(0u, lock.Waiting());
}

// A click's turn first in line and then given up unused hands the line to
// the caller behind it, whether the holder let go before or after.
TEST(DriveAccessLock, ATurnGivenUpWakesTheCallerBehindIt) {
  for (const bool releasedFirst : {true, false}) {
    CDriveAccessLock lock;
    lock.lock();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
      std::lock_guard<CDriveAccessLock> g(lock);
      got = true;
    });
    while (lock.Waiting() < 1) std::this_thread::yield();
    auto turn = std::make_unique<CDriveAccessLock::Turn>(lock);
    if (releasedFirst) lock.unlock();  // the line free, the turn first
    turn.reset();
    if (!releasedFirst) lock.unlock();
    const auto until = steady_clock::now() + seconds(5);
    while (!got && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
    EXPECT_TRUE(got) << (releasedFirst ? "given up on a free line" : "given up while held");
    if (!got) {
      // Another caller's turn passes and its end wakes the waiter.
      CDriveAccessLock::Turn rescue(lock);
      const CDriveAccessLock::First mine(&rescue);
      std::lock_guard<CDriveAccessLock> g(lock);
    }
    waiter.join();
    EXPECT_EQ(0u, lock.Waiting());
  }
}

// A command the drive must confirm (a release) runs inside a hand-over: an
// ordinary caller (the parameter view's refresh, the status poll), waiting
// or stepped aside between its tries for the command, is not handed the
// line between the command's requests, nor, once the command ended
// unconfirmed, before the urgent step its thread makes next (the window's
// servo-off, posted on hearing of the failure). That thread's own ordinary
// requests (its watch pass), an emergency stop and other windows' urgent
// callers go meanwhile as ever. With no urgent step within the bound, or
// the command confirmed, the refresh has the line.
TEST(DriveAccessLock, AnUnconfirmedStopKeepsTheLineForItsNextUrgentStep) {
  enum After { kOwnPass, kStop, kOtherWatch, kOwnStep };
  struct Case {
    const char* name;
    bool refreshOnTheLine;  // the refresh held the line first and stepped aside for the command
    bool confirmed;
    uint32_t boundMs;
    std::vector<After> after;  // what the command's thread does once it has ended
    std::vector<std::string> order;
    bool refreshWaitsTheBound;
    int scopeEndsAfterMs = 0;  // the command's own end (its result read) after its last let-go
  };
  const Case cases[] = {
      {"the servo step within the bound", false, false, 10000, {kOwnStep},
       {"second request", "servo step", "refresh"}, false},
      {"the refresh stepped aside, the servo step within the bound", true, false, 10000, {kOwnStep},
       {"second request", "servo step", "refresh"}, false},
      {"its watch pass, an emergency stop and another window's watch first", false, false, 10000,
       {kOwnPass, kStop, kOtherWatch, kOwnStep},
       {"second request", "own pass", "stop", "watch", "servo step", "refresh"}, false},
      {"no urgent step within the bound", false, false, 150, {}, {"second request", "refresh"}, true},
      {"the refresh stepped aside, no urgent step within the bound", true, false, 150, {},
       {"second request", "refresh"}, true},
      {"confirmed", false, true, 10000, {}, {"second request", "refresh"}, false},
      // The refresh, told to wait at the last let-go, is woken again when the
      // scope ends.
      {"confirmed, the scope ending a moment after the last let-go", false, true, 10000, {},
       {"second request", "refresh"}, false, 30},
  };
  for (const Case& c : cases) {
    CDriveAccessLock lock;
    LockCallers callers(lock);
    std::atomic<bool> refreshHolds{false};
    std::thread refresh;
    if (c.refreshOnTheLine) {
      refresh = std::thread([&] {
        lock.lock();  // its request, before its first try
        refreshHolds = true;
        while (lock.Waiting() < 1) std::this_thread::yield();
        lock.YieldToUrgent();  // the command goes first
        callers.Note("refresh");
        lock.unlock();
      });
      while (!refreshHolds) std::this_thread::yield();
    }
    steady_clock::time_point letGo;
    std::thread command([&] {
      {
        CDriveAccessLock::HandOver handOver(c.boundMs);
        const CDriveAccessLock::Urgent urgent;
        lock.lock();  // the release's first try
        if (!c.refreshOnTheLine) callers.Queue("refresh", false);
        lock.unlock();
        std::this_thread::sleep_for(milliseconds(20));  // between two requests of the command
        lock.lock();
        callers.Note("second request");
        letGo = steady_clock::now();
        lock.unlock();  // its last try failed, or the drive took it
        std::this_thread::sleep_for(milliseconds(c.scopeEndsAfterMs));
        if (!c.confirmed) handOver.Keep();
      }
      for (After a : c.after) {
        std::this_thread::sleep_for(milliseconds(20));  // the window's thread hears of it and posts
        if (a == kOwnPass) {
          std::lock_guard<CDriveAccessLock> g(lock);
          callers.Note("own pass");
        } else if (a == kOwnStep) {
          const CDriveAccessLock::Urgent urgent;
          std::lock_guard<CDriveAccessLock> g(lock);
          callers.Note("servo step");
        } else {
          // Not held back: joined at once.
          const auto asked = steady_clock::now();
          std::thread([&, a] {
            std::optional<CDriveAccessLock::Urgent> u;
            std::optional<CDriveAccessLock::First> f;
            if (a == kStop) f.emplace();
            else u.emplace();
            std::lock_guard<CDriveAccessLock> g(lock);
            callers.Note(a == kStop ? "stop" : "watch");
          }).join();
          EXPECT_LT(steady_clock::now() - asked, milliseconds(c.boundMs / 2)) << c.name << ": held back";
        }
      }
    });
    command.join();
    if (refresh.joinable()) refresh.join();
    const std::vector<std::string> order = callers.Join();
    const auto refreshed = steady_clock::now();  // the refresh has had its turn
    EXPECT_EQ(c.order, order) << c.name;
    const auto waited = refreshed - letGo;
    if (c.refreshWaitsTheBound) {
      EXPECT_GE(waited, milliseconds(c.boundMs)) << c.name << ": not kept";
      EXPECT_LT(waited, milliseconds(c.boundMs) + seconds(3)) << c.name << ": kept past the bound";
    } else {
      EXPECT_LT(waited, milliseconds(c.boundMs / 2)) << c.name << ": kept for the whole bound";
    }
    EXPECT_EQ(0u, lock.Waiting()) << c.name;
    EXPECT_TRUE(lock.try_lock()) << c.name;
    lock.unlock();
  }
}

// Work going on inside a hand-over (a watch pass cut short by a stop, still
// trying a silent drive) takes and lets go of the line again and again, each
// time within the bound: another thread's ordinary caller, waiting in line or
// stepped aside between its tries for the work's urgent request, has the line
// about the bound after the first let-go, not only once the work ends.
TEST(DriveAccessLock, WorkGoingOnInsideAHandOverKeepsOthersOutForTheBoundOnly) {
  constexpr auto kBound = milliseconds(50);
  constexpr auto kWork = milliseconds(1200);
  struct Case {
    const char* name;
    bool steppedAside;  // the other caller held the line and stepped aside for the work's urgent request
  };
  const Case cases[] = {{"waiting in line", false}, {"stepped aside between its tries", true}};
  for (const Case& c : cases) {
    CDriveAccessLock lock;
    std::atomic<bool> otherHolds{false}, letGo{false}, working{true};
    std::thread other;
    if (c.steppedAside) {
      other = std::thread([&] {
        lock.lock();  // its request
        otherHolds = true;
        while (lock.Waiting() < 1) std::this_thread::yield();
        lock.YieldToUrgent();  // the work's urgent request goes first
        EXPECT_TRUE(working) << c.name << ": kept out until the work ended";
        lock.unlock();
      });
      while (!otherHolds) std::this_thread::yield();
    }
    steady_clock::time_point firstLetGo;
    std::thread work([&] {
      const CDriveAccessLock::HandOver handOver(static_cast<uint32_t>(kBound.count()), [] { return true; });
      {
        const CDriveAccessLock::Urgent urgent;  // the stop's request
        std::lock_guard<CDriveAccessLock> g(lock);
      }
      firstLetGo = steady_clock::now();
      letGo = true;
      // Each request a short hold, the next asked for at once.
      while (steady_clock::now() - firstLetGo < kWork) {
        std::lock_guard<CDriveAccessLock> g(lock);
        std::this_thread::sleep_for(milliseconds(10));
      }
      working = false;
    });
    if (!c.steppedAside) {
      other = std::thread([&] {
        while (!letGo) std::this_thread::yield();
        std::lock_guard<CDriveAccessLock> g(lock);
        EXPECT_TRUE(working) << c.name << ": kept out until the work ended";
      });
    }
    other.join();
    const auto had = steady_clock::now() - firstLetGo;
    work.join();
    // The bound, the work's request on the line then, and room for a busy machine.
    EXPECT_LT(had, kBound + milliseconds(400)) << c.name;
    EXPECT_EQ(0u, lock.Waiting()) << c.name;
  }
}
