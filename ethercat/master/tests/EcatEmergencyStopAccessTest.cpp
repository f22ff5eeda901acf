// The emergency stop's turn at the master: before waiting callers, between
// another read's tries and the slave check's steps, over the veth segment.

#include "EcatDriveAccessFixture.h"

using namespace std::chrono;
using namespace ecat;
using ectest::DriveAccessTest;
using ectest::MsSince;
using ectest::WaitFor;

namespace {

// Another slave's read loop takes the master back to back, each read with
// ten tries the slave refuses, and an ordinary caller waits its turn: the
// emergency stop's transfer goes out between two tries of the read under
// way, not after its ten, behind at most the caller already in line.
TEST_F(DriveAccessTest, TheEmergencyStopGoesBeforeWaitingCallersAndBetweenAnotherReadsTries) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  seg.Slave(1).SetRegister(0x2002, 0);
  seg.Slave(2).mailboxDelayFrames = 8;  // each try a few frames long
  std::atomic<int> seq{0}, tries{0}, stopAt{0}, waiterAt{0}, triesAtStop{0};
  seg.Slave(2).Registers().OnRead(0x030D, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    ++tries;
    ++seq;
    return sim::kExDeviceFailure;
  });
  seg.Slave(1).Registers().OnWrite(0x2002, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    stopAt = ++seq;
    triesAtStop = tries.load();
    return 0;
  });
  seg.Slave(2).Registers().OnWrite(0x030C, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    waiterAt = ++seq;
    return 0;
  });
  std::atomic<bool> reading{true};
  std::thread loop([&] {
    while (reading) {
      int x = 0;
      master->ReadRegister16(2, 0x030D, x, 10);
    }
  });
  // The reading thread ends however the test ends.
  const std::shared_ptr<void> endLoop(nullptr, [&](void*) {
    reading = false;
    loop.join();
  });
  int shown = 0;
  for (int attempt = 0; attempt < 40 && shown < 5; ++attempt) {
    stopAt = 0;
    waiterAt = 0;
    // The read under way at its first tries, so that eight or more follow.
    ASSERT_TRUE(WaitFor([&] { return tries.load() % 10 == 1; }, 5000));
    std::thread waiter([&] { master->WriteRegister16(2, 0x030C, static_cast<uint16_t>(attempt), 1); });
    const bool inLine = WaitFor([&] { return master->Lock().Waiting() >= 1; }, 2000);
    const int triesAtCall = tries.load();
    if (!inLine || triesAtCall % 10 > 7) {
      // A loaded machine let the read under way get nearly through before
      // the caller was in line: no place to show the turn this time.
      waiter.join();
      continue;
    }
    ++shown;
    SCOPED_TRACE("round " + std::to_string(shown));
    std::string why;
    const auto t0 = steady_clock::now();
    EXPECT_EQ(ecat::WriteEmergencyStop(master.get(), 1, 1, why), estop::Failure::kNone) << why;
    std::cout << "[ figure ] emergency stop at the slave after " << MsSince(t0) << " ms, "
              << triesAtStop.load() - triesAtCall << " tries of the other read meanwhile\n";
    waiter.join();
    EXPECT_GT(stopAt.load(), 0);
    // The master is held per try: the caller already in line may go first,
    // one transfer, never more than that and the try under way.
    EXPECT_LE(stopAt.load(), waiterAt.load() + 2) << "the emergency stop waited behind more than one transfer";
    EXPECT_LE(triesAtStop.load() - triesAtCall, 2) << "the read under way did not step aside between its tries";
    seg.Slave(1).Registers().Set16(0x2002, 0);
  }
  EXPECT_EQ(shown, 5) << "too few rounds found the other read early enough to show the turn";
}

// A click on the emergency stop to a slave (1 unless named) as the toolbar makes it: its
// turn at the master taken now and its first try handed to the holder (then
// at the click, seen is called). Its worker comes lateMs late, so that a stop
// at the slave before then was made by another thread at the lock; told is
// called on the worker as soon as it knows the outcome.
class LateClick {
 public:
  LateClick(CECATMaster& master, int lateMs, const std::function<void()>& seen = {},
            const std::function<void()>& told = {}, uint8_t station = 1)
      : m_turn(master.Lock()) {
    if (seen) seen();
    ecat::HandFirstTry(m_turn, &master, station, 1);
    clicked = steady_clock::now();
    m_worker = std::thread([this, &master, lateMs, told, station] {
      std::this_thread::sleep_for(milliseconds(lateMs));
      workerAt = steady_clock::now();
      const CDriveAccessLock::First first(&m_turn);
      result = ecat::WriteEmergencyStop(&master, station, 1, why);
      if (told) told();
    });
  }
  ~LateClick() { Join(); }
  LateClick(const LateClick&) = delete;
  LateClick& operator=(const LateClick&) = delete;
  void Join() {
    if (m_worker.joinable()) m_worker.join();
  }

  steady_clock::time_point clicked, workerAt;  // workerAt once joined
  estop::Failure result = estop::Failure::kNotTaken;
  std::string why;

 private:
  CDriveAccessLock::Turn m_turn;
  std::thread m_worker;
};

// A click as the toolbar makes it: the stop's turn taken at once with its
// first try handed over; here the stop's worker comes only lateMs later, so
// a stop at the slave before then was made by another thread at the lock.
// Slave 1 is stopped while another thread reads, an ordinary and an urgent
// caller of slave 1 waiting: the stop is the next request on the wire after
// the other read's transfer under way (a slave that refuses each try), or
// goes out while that transfer waits for a hung slave; the callers in line
// come after it. Its outcome is told, a refusal included, and the reader's
// own failures keep their own reason; beside the hung slave, as soon as the
// worker comes, also when its first try was refused and a retry took it.
TEST_F(DriveAccessTest, AStopClickedDuringAnotherReadIsTheNextRequestOnTheWire) {
  struct Case {
    const char* name;
    bool hung;          // the slave read takes no request: the read waits out its time-out
    int stopRefusals;   // tries of the 0x2002 write slave 1 refuses (-1: every one)
    int readTries;      // the other read's: with one, the stop's try follows its failure
    bool callers;       // an ordinary and an urgent caller in line at the click
    uint8_t readOf;     // the slave the other read asks
  };
  const Case cases[] = {
      {"another slave's read in its tries", false, 0, 10, true, 2},
      // The reader alone on the line, reading the slave to be stopped: the
      // stop's try is made on its thread right after its own read failed.
      {"the stop refused after a refused read of that slave", false, -1, 1, false, 1},
      // Last, each its own slave: the request a hung slave was left with
      // would be taken late, and its next transfer fails at once.
      {"another slave hung in the middle of a read", true, 0, 1, true, 2},
      // The retry too made while the hung slave's read waits.
      {"another slave hung in the middle of a read, the stop's first try refused", true, 1, 1, true, 3},
  };
  Build(3);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kWorkerLateMs = 300;
  for (int i : {2, 3}) seg.Slave(i).mailboxDelayFrames = 8;  // each try a few frames long
  std::atomic<int> seq{0}, tries{0}, stopAt{0}, waiterAt{0}, urgentAt{0};
  std::atomic<int64_t> reachedNs{0};
  std::atomic<int> refusals{0};
  for (int i : {1, 2, 3})
    seg.Slave(i).Registers().OnRead(0x030D, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
      ++tries;
      ++seq;
      return sim::kExDeviceFailure;
    });
  seg.Slave(1).Registers().OnWrite(0x2002, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    if (stopAt == 0) {
      stopAt = ++seq;
      reachedNs = steady_clock::now().time_since_epoch() / nanoseconds(1);
    }
    if (refusals == 0) return 0;
    if (refusals > 0) --refusals;
    return sim::kExDeviceFailure;
  });
  seg.Slave(1).Registers().OnWrite(0x030C, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    waiterAt = ++seq;
    return 0;
  });
  seg.Slave(1).Registers().OnRead(0x030C, [&](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t {
    urgentAt = ++seq;
    return 0;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seg.Slave(1).Registers().Set16(0x2002, 0);
    seg.Slave(c.readOf).hung = c.hung;
    refusals = c.stopRefusals;
    stopAt = waiterAt = urgentAt = 0;
    reachedNs = 0;
    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    std::mutex textsLock;
    std::vector<std::string> readerTexts;
    std::thread reader([&] {
      while (reading) {
        int x = 0;
        ++reads;
        if (!master->ReadRegister16(c.readOf, 0x030D, x, c.readTries)) {
          std::lock_guard<std::mutex> g(textsLock);
          readerTexts.push_back(master->GetLastErrorText());
        }
      }
    });
    // The reading thread ends however the row ends.
    const std::shared_ptr<void> endReader(nullptr, [&](void*) {
      reading = false;
      if (reader.joinable()) reader.join();
    });
    // The read under way (at its first tries, or some way into its wait)
    // and the callers in line. The read lets the line go between its tries,
    // so the callers may get through before the click: then again.
    std::vector<std::thread> callers;
    const auto joinCallers = [&] {
      for (std::thread& t : callers) t.join();
      callers.clear();
    };
    const std::shared_ptr<void> endCallers(nullptr, [&](void*) { joinCallers(); });
    bool inLine = false;
    for (int attempt = 0; attempt < 20 && !inLine; ++attempt) {
      joinCallers();
      waiterAt = urgentAt = 0;
      if (c.hung) {
        const int before = reads.load();
        ASSERT_TRUE(WaitFor([&] { return reads.load() > before; }, 5000));
        std::this_thread::sleep_for(milliseconds(50));
      } else {
        const int before = tries.load();
        const auto firstTries = [&] { return tries.load() > before && tries.load() % c.readTries == 1 % c.readTries; };
        ASSERT_TRUE(WaitFor(firstTries, 5000));
      }
      if (!c.callers) break;
      callers.emplace_back([&] { master->WriteRegister16(1, 0x030C, 1, 1); });
      callers.emplace_back([&] {
        const CDriveAccessLock::Urgent watch;
        int v = 0;
        master->ReadRegister16(1, 0x030C, v, 1);
      });
      const auto until = steady_clock::now() + milliseconds(500);
      while (master->Lock().Waiting() < 2 && waiterAt == 0 && urgentAt == 0 && steady_clock::now() < until)
        std::this_thread::yield();
      inLine = master->Lock().Waiting() >= 2 && waiterAt == 0 && urgentAt == 0;
    }
    ASSERT_TRUE(inLine || !c.callers) << "the callers never found the other read under way";
    int seqAtClick = 0;
    steady_clock::time_point toldAt;
    LateClick click(*master, kWorkerLateMs, [&] { seqAtClick = seq.load(); }, [&] { toldAt = steady_clock::now(); });
    click.Join();
    const steady_clock::time_point clicked = click.clicked, workerAt = click.workerAt;
    const estop::Failure result = click.result;
    const std::string& why = click.why;
    joinCallers();
    ASSERT_GT(stopAt.load(), 0) << "the stop never reached slave 1";
    const steady_clock::time_point reached{nanoseconds(reachedNs.load())};
    std::cout << "[ figure ] " << c.name << ": the stop at the slave after "
              << duration_cast<microseconds>(reached - clicked).count() << " us\n";
    EXPECT_LT(reached, workerAt) << "the stop waited for its worker";
    // Nor does the worker wait for the hung slave's read to let the master
    // go (its reply time-out, most of it still to come when the worker
    // runs): the outcome of the try made meanwhile is the stop's.
    if (c.hung) EXPECT_LT(toldAt - workerAt, milliseconds(150)) << "the stop's worker waited for the hung read";
    // The transfer on the line at the click (the other read's try, or a
    // caller's that took the line between two of them) may reach its slave
    // just after it; nothing else goes before the stop.
    EXPECT_LE(stopAt.load(), seqAtClick + 2) << "a request went before the stop";
    for (const int at : {waiterAt.load(), urgentAt.load()})
      EXPECT_TRUE(at > stopAt.load() || at <= seqAtClick + 1) << "a caller in line went before the stop";
    if (c.stopRefusals < 0) {
      EXPECT_EQ(result, estop::Failure::kNotTaken) << "a refused stop was told as sent";
      EXPECT_NE(why.find("0x2002"), std::string::npos) << why;
    } else {
      EXPECT_EQ(result, estop::Failure::kNone) << why;
      EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2002), 1);
    }
    reading = false;
    reader.join();
    std::lock_guard<std::mutex> g(textsLock);
    EXPECT_FALSE(readerTexts.empty());
    for (const std::string& text : readerTexts)
      EXPECT_NE(text.find("0x030D"), std::string::npos) << "the reader was told another's failure: " << text;
  }
}

// The status poll's slave check brings back a slave that fell back to INIT
// or was power-cycled, and holds the master meanwhile; a slave whose
// application is slow to come up keeps it there until the slave's deadline.
// An emergency stop to another slave clicked meanwhile is made between two
// of the check's steps, while the check is still at that slave, not after
// it. The check's outcome is its own, and the stop's time is not taken from
// the slave's deadline: a stop left unanswered for its reply time-out gives
// the slave that much longer to come up.
TEST_F(DriveAccessTest, AStopClickedDuringTheSlaveCheckGoesBetweenItsSteps) {
  enum Still { kRecovering, kInInit, kWaitingForIt };  // how the check is seen to be at the slave
  struct Case {
    const char* name;
    bool powerCycled;     // else fallen back to INIT, its station address kept
    bool hung;            // its application takes no state request
    int eepromBusyReads;  // its information area read slowly
    bool stopUnanswered;  // slave 1 leaves the stop's first try unanswered
    int broughtBack;      // the check's result
    Still still;
    int givenAtLeastMs;   // how long a power-cycled slave is given before the check lets it go
  };
  // The last row leaves the slave out of the checks for a while (its
  // restart failed).
  const Case cases[] = {
      {"a power-cycled slave whose application is not up yet", true, true, 1, false, 0, kRecovering, 1000},
      // The stop's try waits out most of its 700 ms reply time-out.
      {"the same, the stop's first try unanswered", true, true, 1, true, 0, kRecovering, 1000 + 600},
      {"a slave fallen back to INIT, its information area slow", false, false, 100, false, 1, kInInit, 0},
      // Its restart waits 500 ms for the state request; the click comes 20 ms in.
      {"a slave fallen back to INIT whose application hangs", false, true, 1, false, 0, kWaitingForIt, 0},
  };
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int kWorkerLateMs = 300;
  ecsim::SimSlave& one = seg.Slave(1);
  ecsim::SimSlave& other = seg.Slave(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    one.Registers().Set16(0x2002, 0);
    other.eepromBusyReads = c.eepromBusyReads;
    if (c.powerCycled) other.PowerCycle();
    else other.FallToInit();
    other.hung = c.hung;
    // Under way once a power-cycled slave has its station address again;
    // a slave that fell back is taken up at once.
    std::atomic<bool> started{false}, checked{false};
    std::atomic<int> broughtBack{-1};
    steady_clock::time_point checkBegan;
    std::thread checker([&] {
      checkBegan = steady_clock::now();
      started = true;
      broughtBack = master->CheckSlaves();
      checked = true;
    });
    const std::shared_ptr<void> endChecker(nullptr, [&](void*) {
      if (checker.joinable()) checker.join();
    });
    const auto begun = [&] { return c.powerCycled ? other.StationAddress() == 0x1002 : started.load(); };
    ASSERT_TRUE(WaitFor(begun, 2000)) << "the check never took up the slave";
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_FALSE(checked.load()) << "the check was over before the click";
    one.silentMailbox = c.stopUnanswered ? 1 : 0;
    const long takenAtClick = one.sdoRequests.load();
    LateClick click(*master, kWorkerLateMs);
    const steady_clock::time_point clicked = click.clicked;
    // Slave 1 taking the stop's first request, and what the check is at
    // then; when the check lets a power-cycled slave go (its address taken
    // back, so that it is found again by its place).
    steady_clock::time_point takenAt{}, letGoAt{};
    bool stillAtIt = false;
    for (bool done = false; !done || takenAt == steady_clock::time_point{};) {
      done = checked;  // one more look after the check is over
      const auto now = steady_clock::now();
      if (takenAt == steady_clock::time_point{} && one.sdoRequests.load() > takenAtClick) {
        takenAt = now;
        stillAtIt = c.still == kRecovering ? other.StationAddress() == 0x1002
                    : c.still == kInInit   ? (other.AlStatus() & 0x0F) == ecat::EC_STATE_INIT
                                           : now - clicked < milliseconds(200);
      }
      if (c.powerCycled && letGoAt == steady_clock::time_point{} && other.StationAddress() == 0) letGoAt = now;
      if (now - clicked > seconds(5)) break;
      std::this_thread::sleep_for(microseconds(100));
    }
    click.Join();
    checker.join();
    ASSERT_NE(takenAt, steady_clock::time_point{}) << "the stop never reached slave 1";
    std::cout << "[ figure ] " << c.name << ": the stop taken by the slave after "
              << duration_cast<microseconds>(takenAt - clicked).count() << " us\n";
    EXPECT_TRUE(stillAtIt) << "the stop waited for the check to be done with the other slave";
    if (!c.stopUnanswered) EXPECT_LT(takenAt, click.workerAt) << "the stop waited for its worker";
    EXPECT_EQ(click.result, estop::Failure::kNone) << click.why;
    EXPECT_EQ(one.Registers().Get16(0x2002), 1);
    // The check's own outcome, its slave given the whole of its deadline.
    EXPECT_EQ(broughtBack.load(), c.broughtBack);
    EXPECT_EQ(other.AlStatus() & 0x0F, c.broughtBack ? ecat::EC_STATE_PRE_OP : ecat::EC_STATE_INIT);
    if (c.powerCycled) {
      ASSERT_NE(letGoAt, steady_clock::time_point{});
      EXPECT_GE(duration_cast<milliseconds>(letGoAt - checkBegan).count(), c.givenAtLeastMs);
    }
    // Well again for the next row.
    other.hung = false;
    other.eepromBusyReads = 1;
    if (&c == &cases[std::size(cases) - 1]) break;
    if (other.AlStatus() != ecat::EC_STATE_PRE_OP) EXPECT_EQ(master->CheckSlaves(), 1);
    int v = 0;
    EXPECT_TRUE(master->ReadRegister16(2, 0x0200, v, 1)) << master->GetLastErrorText();
  }
}

// While the slave check waits for a power-cycled slave (or one fallen back
// to INIT) whose application is slow to come up, it lets the others use
// the master between its steps, with the slave's whole deadline kept: the
// emergency stop's worker knows its outcome (its retries and failure
// included) while the check is still at the other slave, and so does an
// urgent caller (a watch of a moving axis). An ordinary caller still waits
// for the check, and a request to the slave being set up is not sent.
TEST_F(DriveAccessTest, TheSlaveCheckLetsTheStopAndUrgentCallersHaveTheLineBetweenItsSteps) {
  enum Caller { kStop, kUrgentRead, kUrgentReadOfItsSlave, kOrdinaryRead };
  struct Case {
    const char* name;
    bool powerCycled;  // else fallen back to INIT, its application hung
    Caller caller;
    int stopUnanswered;  // requests slave 1 takes without answering (-1 all)
  };
  const Case cases[] = {
      {"the stop's worker", true, kStop, 0},
      {"the stop's worker, its first try unanswered", true, kStop, 1},
      {"the stop's worker, every try unanswered", true, kStop, -1},
      {"a watch of another slave", true, kUrgentRead, 0},
      {"a watch of the slave being set up", true, kUrgentReadOfItsSlave, 0},
      {"an ordinary read of another slave", true, kOrdinaryRead, 0},
      // Last: a restart that failed is tried again only after a pause.
      {"a watch of another slave, beside a slave fallen back to INIT", false, kUrgentRead, 0},
  };
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  ecsim::SimSlave& one = seg.Slave(1);
  ecsim::SimSlave& other = seg.Slave(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    one.Registers().Set16(0x2002, 0);
    one.silentMailbox = 0;
    if (c.powerCycled) other.PowerCycle();
    else other.FallToInit();
    other.hung = true;
    std::atomic<bool> checked{false};
    std::atomic<int> broughtBack{-1};
    steady_clock::time_point checkBegan = steady_clock::now(), checkEnded;
    std::thread checker([&] {
      broughtBack = master->CheckSlaves();
      checkEnded = steady_clock::now();
      checked = true;
    });
    const std::shared_ptr<void> endChecker(nullptr, [&](void*) {
      if (checker.joinable()) checker.join();
    });
    // A power-cycled slave is under way once it has its station address
    // again; a slave that fell back is taken up at once.
    const auto begun = [&] { return !c.powerCycled || other.StationAddress() == 0x1002; };
    ASSERT_TRUE(WaitFor(begun, 2000)) << "the check never took up the slave";
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_FALSE(checked.load()) << "the check was over before the call";
    one.silentMailbox = c.stopUnanswered;
    const long otherTaken = other.sdoRequests.load();
    steady_clock::time_point calledAt, doneAt;
    // Whether the check was still at the other slave when the caller was
    // done: a power-cycled slave's address not yet taken back (so that it
    // is found again by its place); a restart waiting out its state
    // request's 500 ms.
    bool stillAtIt = false;
    const auto done = [&] {
      doneAt = steady_clock::now();
      stillAtIt = c.powerCycled ? other.StationAddress() == 0x1002 : doneAt - calledAt < milliseconds(250);
    };
    bool ok = false;
    int value = 0;
    std::string why;
    if (c.caller == kStop) {
      LateClick click(*master, 0, {}, done);
      click.Join();
      calledAt = click.clicked;
      ok = click.result == estop::Failure::kNone;
      why = click.why;
    } else {
      const uint8_t station = c.caller == kUrgentReadOfItsSlave ? 2 : 1;
      calledAt = steady_clock::now();
      std::thread call([&] {
        std::optional<CDriveAccessLock::Urgent> watch;
        if (c.caller != kOrdinaryRead) watch.emplace();
        ok = master->ReadRegister16(station, 0x0200, value, 1) != 0;
        why = master->GetLastErrorText();
        done();
        if (!ok && !master->LastFailureSteppedAside()) why += " (not told as stepped aside)";
      });
      call.join();
    }
    checker.join();
    one.silentMailbox = 0;
    std::cout << "[ figure ] " << c.name << ": done after " << duration_cast<milliseconds>(doneAt - calledAt).count()
              << " ms, the check over after " << duration_cast<milliseconds>(checkEnded - calledAt).count() << " ms\n";
    if (c.caller == kOrdinaryRead) {
      EXPECT_FALSE(stillAtIt) << "an ordinary caller went between the check's steps";
    } else {
      EXPECT_TRUE(stillAtIt) << "the caller waited for the check to be done with the other slave";
    }
    switch (c.caller) {
      case kStop:
        if (c.stopUnanswered < 0) {
          EXPECT_FALSE(ok) << "a stop never answered was told as sent";
          EXPECT_NE(why.find("0x2002"), std::string::npos) << why;
        } else {
          EXPECT_TRUE(ok) << why;
          EXPECT_EQ(one.Registers().Get16(0x2002), 1);
        }
        break;
      case kUrgentRead:
      case kOrdinaryRead:
        EXPECT_TRUE(ok) << why;
        EXPECT_EQ(value, 2101);
        break;
      case kUrgentReadOfItsSlave:
        // Its mailboxes half set up: nothing asked of it, the reason told.
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find("being set up again by the slave check"), std::string::npos) << why;
        EXPECT_EQ(other.sdoRequests.load(), otherTaken) << "a request went to the slave being set up";
        break;
    }
    // The check's own outcome, the slave given the whole of its deadline
    // (a second for a power-cycled slave, half of it for a restart).
    EXPECT_EQ(broughtBack.load(), 0);
    EXPECT_EQ(other.AlStatus() & 0x0F, ecat::EC_STATE_INIT);
    EXPECT_GE(duration_cast<milliseconds>(checkEnded - checkBegan).count(), c.powerCycled ? 1000 : 500);
    // Well again for the next row.
    other.hung = false;
    if (&c == &cases[std::size(cases) - 1]) break;
    EXPECT_EQ(master->CheckSlaves(), 1);
    int v = 0;
    EXPECT_TRUE(master->ReadRegister16(2, 0x0200, v, 1)) << master->GetLastErrorText();
  }
}

// A stop to the very slave the check is bringing back goes once the check
// is done with it, also while an urgent caller of another slave (a watch
// looking every 10 ms) takes the line between the check's steps: it is not tried into the
// slave's half set-up mailboxes, nor told as not sent because of them.
TEST_F(DriveAccessTest, AStopToTheSlaveTheCheckBringsBackGoesOnceItIsBack) {
  Build(2);
  if (IsSkipped() || HasFatalFailure()) return;
  ecsim::SimSlave& other = seg.Slave(2);
  other.Registers().Set16(0x2002, 0);
  other.eepromBusyReads = 100;  // its information area read slowly: many steps
  other.FallToInit();
  std::atomic<bool> checked{false};
  std::atomic<int> broughtBack{-1};
  std::thread checker([&] {
    broughtBack = master->CheckSlaves();
    checked = true;
  });
  std::atomic<int> watchReads{0};
  std::thread watch([&] {
    const CDriveAccessLock::Urgent urgent;
    while (!checked) {
      int v = 0;
      if (master->ReadRegister16(1, 0x0200, v, 1)) ++watchReads;
      std::this_thread::sleep_for(milliseconds(10));
    }
  });
  const std::shared_ptr<void> end(nullptr, [&](void*) {
    if (checker.joinable()) checker.join();
    if (watch.joinable()) watch.join();
    other.eepromBusyReads = 1;
  });
  ASSERT_TRUE(WaitFor([&] { return master->Stack().SettingUp() == 2; }, 2000)) << "the check never took up the slave";
  LateClick click(*master, 0, {}, {}, 2);
  click.Join();
  checker.join();
  watch.join();
  EXPECT_EQ(broughtBack.load(), 1);
  EXPECT_GT(watchReads.load(), 0) << "the watch never had the line during the check";
  EXPECT_EQ(click.result, estop::Failure::kNone) << click.why;
  EXPECT_EQ(other.Registers().Get16(0x2002), 1);
  EXPECT_EQ(other.AlStatus() & 0x0F, ecat::EC_STATE_PRE_OP);
}

}  // namespace
