#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDriveAccessLock.h"
#include "CDriveCommands.h"
#include "CThread.h"

namespace {

// What ran on the worker and what the window was told, in order.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> ran;
  void Add(const std::string& s) {
    std::lock_guard lock(mutex);
    ran.push_back(s);
  }
  std::vector<std::string> Ran() {
    std::lock_guard lock(mutex);
    return ran;
  }
};

bool WaitFor(const std::function<bool()>& cond, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QTest::qWait(2);
  }
  return true;
}

using K = CDriveCommands;
constexpr int c_busyMs = 50;

}  // namespace

// The hold-to-run cases: a press with steps, its release posted at any point
// (before the press starts, during a step, after it ended). The release
// always runs after the press's last step; a press not yet started is
// skipped; the window hears of both in order.
TEST(DriveCommands, AReleaseEndsItsPressAtTheNextStepAndRunsAfterIt) {
  struct Case {
    const char* name;
    int releaseAfterMs;  // -1: posted right behind the press
    std::vector<std::string> ran;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {"before the press starts", -1, {"busy", "release"}, {"busy", "press skipped", "release"}},
      {"during the press's first step", 30, {"busy", "press 1", "release"}, {"busy", "press ran", "release"}},
      {"after the press", 900, {"busy", "press 1", "press 2", "press 3", "release"},
       {"busy", "press ran", "release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QObject window;
    Journal j;
    std::vector<std::string> told;
    auto q = std::make_unique<CDriveCommands>();
    // Ordinary work already running when the press comes.
    q->Post(K::kOrdinary, [&j](const K::Context&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(c_busyMs));
      j.Add("busy");
    }, &window, [&told] { told.push_back("busy"); });
    q->Post(K::kPress, [&j](const K::Context& ctx) {
      for (int step = 1; step <= 3; ++step) {
        j.Add("press " + std::to_string(step));
        if (!ctx.Sleep(200)) return;
      }
    }, &window, K::Done([&told](bool ran) { told.push_back(ran ? "press ran" : "press skipped"); }));
    if (c.releaseAfterMs >= 0) QTest::qWait(c_busyMs + c.releaseAfterMs);
    q->Post(K::kMustRun, [&j](const K::Context& ctx) {
      EXPECT_FALSE(ctx.Interrupted());
      j.Add("release");
    }, &window, [&told] { told.push_back("release"); });
    ASSERT_TRUE(WaitFor([&] { return told.size() == 3; }));
    EXPECT_EQ(c.ran, j.Ran());
    EXPECT_EQ(c.told, told);
  }
}

// A stop posted while a long ordinary sequence runs ends it at its next
// step; a second queue's window that went away hears nothing.
TEST(DriveCommands, AStopInterruptsRunningWorkAndCompletionsNeedTheirWindow) {
  Journal j;
  auto window = std::make_unique<QObject>();
  int told = 0;
  CDriveCommands q;
  QElapsedTimer t;
  t.start();
  q.Post(K::kOrdinary, [&j](const K::Context& ctx) {
    // Written against its worker, as the drive sequences are.
    for (int i = 0; i < 100 && CThread::Pause(50); ++i) {}
    j.Add(ctx.Interrupted() && ctx.Thread()->IsQuit() ? "sequence ended" : "sequence ran out");
  }, window.get(), [&told] { ++told; });
  QTest::qWait(80);
  q.Post(K::kMustRun, [&j](const K::Context&) { j.Add("stop"); }, window.get(), [&told] { ++told; });
  ASSERT_TRUE(WaitFor([&] { return told == 2; }));
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ((std::vector<std::string>{"sequence ended", "stop"}), j.Ran());

  // Completions of a window deleted, or detached, before they arrive.
  std::atomic<bool> ran{false};
  q.Post(K::kOrdinary, [&ran](const K::Context&) { ran = true; }, window.get(), [&told] { ++told; });
  window.reset();
  ASSERT_TRUE(q.WaitIdle(2000));
  QObject other;
  q.Detach();
  q.Post(K::kOrdinary, [](const K::Context&) {}, &other, [&told] { ++told; });
  ASSERT_TRUE(q.WaitIdle(2000));
  QTest::qWait(50);
  EXPECT_TRUE(ran);
  EXPECT_EQ(2, told);
}

// Closing a window: the close writes posted before Release still run after
// the queue was handed over, without the window's thread waiting; a write
// stuck past the bound is interrupted and the rest dropped.
TEST(DriveCommands, ReleasedQueuesFinishTheirCloseWritesWithinTheirBound) {
  Journal j;
  QElapsedTimer t;
  t.start();
  {
    auto q = std::make_unique<CDriveCommands>();
    q->Post(K::kMustRun, [&j](const K::Context& ctx) {
      ctx.Sleep(100);
      j.Add("servo off");
    });
    q->Post(K::kMustRun, [&j](const K::Context&) { j.Add("pole read"); });
    q->Release(2000);
    q.reset();
  }
  EXPECT_LT(t.elapsed(), 50);
  {
    auto q = std::make_unique<CDriveCommands>();
    q->Post(K::kMustRun, [&j](const K::Context& ctx) {
      const bool full = ctx.Sleep(5000);
      j.Add(full ? "slept" : "cut at the bound");
    });
    q->Post(K::kMustRun, [&j](const K::Context&) { j.Add("never"); });
    q->Release(200);
  }
  EXPECT_LT(t.elapsed(), 50);
  ASSERT_TRUE(CDriveCommands::DrainReleased(3000));
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ((std::vector<std::string>{"servo off", "pole read", "cut at the bound"}), j.Ran());
}

// A window closed while its watch pass is in a request that cannot be cut
// short (the line's own time-out): the hand-over returns at once, the pass
// ends on the worker, its report and end find no window, and the close
// write posted before the hand-over goes out after the pass.
TEST(DriveCommands, AReleaseDuringAPassInFlightReturnsAtOnceAndTheCloseWriteFollowsThePass) {
  for (const int requestMs : {150, 400}) {
    SCOPED_TRACE("request of " + std::to_string(requestMs) + " ms");
    Journal j;
    std::atomic<bool> inPass{false};
    std::atomic<int> told{0};
    auto window = std::make_unique<QObject>();
    auto q = std::make_unique<CDriveCommands>();
    q->Repeat(
        [&](const K::Context& ctx) {
          inPass = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(requestMs));  // deaf to the quit flag
          j.Add("pass");
          ctx.Report([&told] { ++told; });
          inPass = false;
          return 1;
        },
        10, window.get(), [&told](int) { ++told; });
    ASSERT_TRUE(WaitFor([&] { return inPass.load(); }));
    q->Post(K::kMustRun, [&j](const K::Context&) { j.Add("close write"); });
    QElapsedTimer t;
    t.start();
    q->Release(3000);
    q.reset();
    window.reset();
    EXPECT_LT(t.elapsed(), 50) << "the window's thread waited for the pass";
    ASSERT_TRUE(CDriveCommands::DrainReleased(3000));
    QTest::qWait(30);  // anything wrongly delivered has arrived by now
    EXPECT_EQ(0, told.load());
    EXPECT_EQ((std::vector<std::string>{"pass", "close write"}), j.Ran());
  }
}

// The keep-alive and watch pass: runs between commands, never while one
// runs, and its stop code reaches the window once, ending the repetition.
TEST(DriveCommands, ARepeatingPassRunsBetweenCommandsUntilItReportsAStop) {
  QObject window;
  std::atomic<int> passes{0};
  std::atomic<bool> inCommand{false}, overlap{false};
  std::vector<int> codes;
  CDriveCommands q;
  q.Repeat([&](const K::Context&) {
    if (inCommand) overlap = true;
    return ++passes >= 8 ? 3 : 0;
  }, 10, &window, [&codes](int code) { codes.push_back(code); });
  for (int i = 0; i < 5; ++i)
    q.Post(K::kOrdinary, [&](const K::Context&) {
      inCommand = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      inCommand = false;
    });
  ASSERT_TRUE(WaitFor([&] { return !codes.empty(); }));
  QTest::qWait(100);
  EXPECT_FALSE(overlap);
  EXPECT_EQ(8, passes.load());
  EXPECT_EQ(std::vector<int>{3}, codes);

  q.Repeat([&](const K::Context&) { return ++passes, 0; }, 10);
  QTest::qWait(60);
  q.StopRepeating();
  const int after = passes;
  EXPECT_GT(after, 8);
  QTest::qWait(60);
  EXPECT_EQ(after, passes.load());
}

// A window's release posted while its watch pass is on the line, the drive
// silent, its lost-link step queued behind it, and another window's reader
// (a parameter refresh) waiting for the line all along: the pass, cut
// short, leaves the line to the release, the release's failed tries leave
// it to the lost-link step, and only then has the reader its turn. Each
// step takes a moment before it asks for the line, as a request being
// made does.
TEST(DriveCommands, AStopAndItsLostLinkStepGoBeforeAnotherWindowsReader) {
  constexpr int kTryMs = 30;
  constexpr int kAskingMs = 5;  // well inside the line's hand-over
  static_assert(kAskingMs * 2 < CDriveCommands::kHandOverMs);
  CDriveAccessLock line;
  Journal j;
  QObject window;
  auto q = std::make_unique<CDriveCommands>();
  std::atomic<bool> passOnLine{false}, over{false};
  q->Repeat([&](const K::Context& ctx) {
    if (passOnLine) return 0;
    std::lock_guard<CDriveAccessLock> g(line);
    j.Add("pass");
    passOnLine = true;
    ctx.Sleep(5000);  // a read the silent drive leaves unanswered, cut short by the stop
    return 0;
  }, 10, &window);
  ASSERT_TRUE(WaitFor([&] { return passOnLine.load(); }));
  std::thread refresh([&] {
    while (!over) {
      std::lock_guard<CDriveAccessLock> g(line);
      j.Add("refresh");
      std::this_thread::sleep_for(std::chrono::milliseconds(kTryMs));
    }
  });
  ASSERT_TRUE(WaitFor([&] { return line.Waiting() == 1; }));
  // The drive answers again by the owed release's next round (one try).
  const auto step = [&](const std::string& name, int unansweredTries) {
    return [&, name, unansweredTries](int tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kAskingMs));
      std::lock_guard<CDriveAccessLock> g(line);
      j.Add(name);
      std::this_thread::sleep_for(std::chrono::milliseconds(kTryMs));
      return tries != unansweredTries;
    };
  };
  q->PostOwed(step("release", 2), 2, &window, {});
  q->PostOwed(step("servo off", 0), 1, &window, {});
  const auto ran = [&](const std::string& name) {
    const auto all = j.Ran();
    return std::find(all.begin(), all.end(), name) != all.end();
  };
  EXPECT_TRUE(WaitFor([&] { return ran("servo off") && ran("refresh") && !q->Owing(); }));
  over = true;
  refresh.join();
  q.reset();
  ASSERT_TRUE(CDriveCommands::DrainReleased(3000));
  const auto all = j.Ran();
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{"pass", "release", "servo off", "refresh"}),
            std::vector<std::string>(all.begin(), all.begin() + 4));
}

// A watch's look the silent drive left unanswered ends with the window's
// lost-link step (the servo off, posted on hearing of the end): another
// window's reader, waiting for the line all along, does not have a try in
// between, whether the pass returns its end or tells it and goes on (the
// tuning polls). The reader goes after the step.
TEST(DriveCommands, AWatchsLostLinkStepGoesBeforeAnotherWindowsReader) {
  constexpr int kTryMs = 30;
  struct Row {
    const char* name;
    bool told;  // the pass tells its end (Context::EndTold) and returns 0
  };
  for (const Row& row : {Row{"the pass returns its end", false}, Row{"the pass tells its end and goes on", true}}) {
    SCOPED_TRACE(row.name);
    CDriveAccessLock line;
    Journal j;
    QObject window;
    auto q = std::make_unique<CDriveCommands>();
    std::atomic<bool> looked{false}, over{false}, lookOnLine{false}, letGo{false};
    const auto servoOff = [&] {
      q->PostOwed(
          [&](int) {
            std::lock_guard<CDriveAccessLock> g(line);
            j.Add("servo off");
            return true;
          },
          1, &window, {});
    };
    q->Repeat(
        [&](const K::Context& ctx) {
          if (looked) return 0;
          looked = true;
          {
            CDriveAccessLock::Urgent urgent;
            std::lock_guard<CDriveAccessLock> g(line);
            j.Add("look");
            lookOnLine = true;
            // The reader is in line before the look's last try ends.
            while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          if (!row.told) return 3;
          ctx.EndTold();
          ctx.Report(servoOff);
          return 0;
        },
        10, &window, [&](int) { servoOff(); });
    ASSERT_TRUE(WaitFor([&] { return lookOnLine.load(); }));
    std::thread refresh([&] {
      while (!over) {
        std::lock_guard<CDriveAccessLock> g(line);
        j.Add("refresh");
        std::this_thread::sleep_for(std::chrono::milliseconds(kTryMs));
      }
    });
    EXPECT_TRUE(WaitFor([&] { return line.Waiting() == 1; }));
    letGo = true;
    const auto ran = [&](const std::string& name) {
      const auto all = j.Ran();
      return std::find(all.begin(), all.end(), name) != all.end();
    };
    EXPECT_TRUE(WaitFor([&] { return ran("servo off") && ran("refresh"); }));
    over = true;
    refresh.join();
    q.reset();
    ASSERT_TRUE(CDriveCommands::DrainReleased(3000));
    const auto all = j.Ran();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"look", "servo off", "refresh"}),
              std::vector<std::string>(all.begin(), all.begin() + 3));
  }
}
