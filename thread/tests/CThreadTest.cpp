#include "ThreadLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// What a routine shares with the test; reached through the custom data of
// the CThread the routine receives as its parameter, as the loader does.
struct Probe {
    std::atomic<int> runs{0};
    std::atomic<bool> sawQuitAtStart{false};
    std::atomic<bool> finished{false};
    std::chrono::milliseconds ignoreQuitFor{0};
};

uint32_t pollUntilQuit(void* param)
{
    auto* self = static_cast<CThread*>(param);
    auto* probe = static_cast<Probe*>(self->GetCustomData());
    probe->runs++;
    probe->sawQuitAtStart = self->IsQuit() != 0;
    const auto start = Clock::now();
    while (!self->IsQuit() || Clock::now() - start < probe->ignoreQuitFor)
        std::this_thread::sleep_for(1ms);
    probe->finished = true;
    return 7;
}

uint32_t returnAtOnce(void* param)
{
    static_cast<Probe*>(param)->runs++;
    static_cast<Probe*>(param)->finished = true;
    return 0;
}

} // namespace

TEST(CThread, FieldsAfterConstruction)
{
    CThread t;
    EXPECT_EQ(t.IsQuit(), 0);
    EXPECT_EQ(t.GetCustomData(), nullptr);
    EXPECT_EQ(t.GetExitTimeOut(), 0xFFFFFFFFu);
    int x = 0;
    t.SetCustomData(&x);
    t.SetExitTimeOut(2000);
    EXPECT_EQ(t.GetCustomData(), &x);
    EXPECT_EQ(t.GetExitTimeOut(), 2000u);
}

TEST(CThread, RunsItsRoutineOnceInItsLife)
{
    Probe probe;
    {
        CThread t;
        ASSERT_EQ(t.StartThread(returnAtOnce, 0, &probe), 1);
        while (!probe.finished)
            std::this_thread::sleep_for(1ms);
        // The routine has returned, but the handle is still held.
        t.SetQuit(1);
        EXPECT_EQ(t.StartThread(returnAtOnce, 0, &probe), 1);
        EXPECT_EQ(t.IsQuit(), 1) << "a skipped start must leave the quit flag alone";
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(probe.runs, 1);
}

TEST(CThread, StartClearsAnEarlierQuitAndDestructorWaitsForTheRoutine)
{
    Probe probe;
    auto* t = new CThread;
    t->SetCustomData(&probe);
    t->SetQuit(1);
    ASSERT_EQ(t->StartThread(pollUntilQuit, 0, t), 1);
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(probe.finished) << "the quit flag raised before the start stopped the routine";

    testing::internal::CaptureStderr();
    delete t; // default time-out: wait without limit
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(probe.finished) << "destructor returned before the routine did";
    EXPECT_FALSE(probe.sawQuitAtStart);
    EXPECT_EQ(log, "");
}

TEST(CThread, RoutineOutlivingTheTimeOutIsReportedAndWaitedForNotKilled)
{
    Probe probe;
    probe.ignoreQuitFor = 300ms;
    auto* t = new CThread;
    t->SetCustomData(&probe);
    t->SetExitTimeOut(0);
    ASSERT_EQ(t->StartThread(pollUntilQuit, 0, t), 1);

    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    delete t;
    const auto took = Clock::now() - start;
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(probe.finished) << "the routine was cut off";
    EXPECT_GE(took, 200ms);
    EXPECT_NE(log.find("still running"), std::string::npos) << log;
}

TEST(CThread, RoutineEndingWithinTheTimeOutIsNotReported)
{
    Probe probe;
    probe.ignoreQuitFor = 30ms;
    auto* t = new CThread;
    t->SetCustomData(&probe);
    t->SetExitTimeOut(2000);
    ASSERT_EQ(t->StartThread(pollUntilQuit, 0, t), 1);

    testing::internal::CaptureStderr();
    delete t;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(probe.finished);
    EXPECT_EQ(log, "");
}

TEST(CThread, DeletingAnIdleObjectReturnsAtOnce)
{
    const auto start = Clock::now();
    delete new CThread;
    EXPECT_LT(Clock::now() - start, 50ms);
}

TEST(CThread, FailedStartLeavesTheObjectIdle)
{
    Probe probe;
    CThread t;
    t.SetQuit(1);
    EXPECT_EQ(t.StartThread(nullptr, 0, &probe), 0);
    EXPECT_EQ(t.IsQuit(), 0);
    // Still idle, so a later start runs.
    ASSERT_EQ(t.StartThread(returnAtOnce, 0, &probe), 1);
    while (!probe.finished)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(probe.runs, 1);
}

TEST(CThread, RoutineMayDeleteItsOwnHandle)
{
    // The routine cannot wait for itself; deleting its own handle must
    // neither deadlock nor end the process.
    static std::atomic<bool> done{false};
    auto* t = new CThread;
    ASSERT_EQ(t->StartThread(
                  [](void* p) -> uint32_t {
                      delete static_cast<CThread*>(p);
                      done = true;
                      return 0;
                  },
                  0, t),
              1);
    const auto start = Clock::now();
    while (!done && Clock::now() - start < 5s)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(done);
}

TEST(CThreadLibrary, ExportsOnlyTheThreadClass)
{
    const std::string cmd = std::string("nm -DC --defined-only '") + TW_THREAD_LIBRARY + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[1024];
    int symbols = 0;
    bool hasVtable = false;
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        // "<address> <type> <name>"
        const auto second = s.find(' ', s.find(' ') + 1);
        ASSERT_NE(second, std::string::npos) << s;
        const std::string name = s.substr(second + 1);
        symbols++;
        EXPECT_NE(name.find("CThread"), std::string::npos) << "unexpected export: " << name;
        hasVtable = hasVtable || name.find("vtable for CThread") != std::string::npos;
    }
    ASSERT_EQ(pclose(p), 0);
    EXPECT_GT(symbols, 8);
    EXPECT_TRUE(hasVtable);
}
