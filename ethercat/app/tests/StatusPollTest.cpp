// The status poll of the selected slave against the simulated segment: its
// reads in their order, a lost segment found out within one quick pass, and
// its giving way to another caller's time-out at the slave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "EcStepAside.h"
#include "EcatSegmentFixture.h"
#include "EcatStatusPoll.h"
#include "EcatSysParam.h"

using namespace std::chrono;

namespace {

const std::vector<uint16_t> kPassReads = {0x0A05, 0x0100, 0x303F, 0x2028, 0x2002, 0x0902, 0x0904, 0x0922, 0x0500};

class StatusPollTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    StartSegment(2);
    if (IsSkipped()) return;
    for (int i = 1; i <= 2; ++i) {
      ecsim::SimSlave& s = seg.Slave(i);
      for (uint16_t reg : kPassReads)
        if (s.Registers().WidthAt(reg) == 0) s.SetRegister(reg, 0, reg == 0x303F || reg == 0x0922 ? 32 : 16);
      s.Registers().Set16(0x0100, 0x0031);
      // Every read of the pass, in order, with a hook to strike in the middle.
      for (uint16_t reg : kPassReads)
        s.Registers().OnRead(reg, [this, reg](sim::RegisterMap&, sim::RegisterAccess&) {
          std::function<void()> strike;
          {
            std::lock_guard<std::mutex> g(lock);
            reads.push_back(reg);
            if (reg == strikeAt) strike = std::exchange(onStrike, {});
          }
          if (strike) strike();
          return uint8_t{0};
        });
    }
    sys.m_nStation = 2;
    master = std::make_shared<ecat::CECATMaster>(net.master, &sys);
    ASSERT_TRUE(master->OpenNetwork());
    sys.SetMaster(master);
  }
  void TearDown() override {
    sys.SetMaster(nullptr);
    master.reset();
    SegmentFixture::TearDown();
  }
  // A read of the selected slave by another thread, which times out: the
  // slave leaves its next request unanswered.
  void AnotherCallerTimesOut() {
    seg.Slave(2).silentMailbox = 1;
    int timedOut = 0;
    std::thread other([&] {
      int v = 0;
      if (!master->ReadRegister16(2, 0x0200, v, 1)) timedOut = master->LastFailureTimedOut();
    });
    other.join();
    ASSERT_EQ(timedOut, 1);
    ASSERT_EQ(seg.Slave(2).silentMailbox.load(), 0) << "the slave answers again";
  }
  std::vector<uint16_t> Reads() {
    std::lock_guard<std::mutex> g(lock);
    return std::exchange(reads, {});
  }

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
  ecat::EcatStatusPoll poll{sys};
  std::mutex lock;
  std::vector<uint16_t> reads;
  uint16_t strikeAt = 0;
  std::function<void()> onStrike;
};

TEST_F(StatusPollTest, OnePassReadsTheSelectedSlaveInItsOrder) {
  poll.PollDeviceStatus();
  EXPECT_EQ(sys.m_bConnected, 1);
  EXPECT_EQ(sys.m_nDeviceType, 0x0031);
  EXPECT_EQ(Reads(), kPassReads);
}

// The selected slave vanishing, falling silent or the cable cut, before the
// pass or in its middle: the pass that meets it ends within half a second
// (a silent slave after one reply time-out) with the slave offline and its
// reason. Only a cut cable closes the network; the slave's own failure
// leaves it open for the other slaves. The next passes bring it back.
TEST_F(StatusPollTest, TheSelectedSlaveGoesOfflineAndOnlyALinkDownClosesTheNetwork) {
  struct Case {
    const char* what;
    uint16_t at;  // 0: before the pass
    std::function<void(bool)> outage;
    const char* reason;  // part of the offline reason
    bool closes;         // the network is closed
    int limitMs = 500;
  };
  // A silent slave costs one reply time-out of the master (700 ms), no more.
  const int silentMs = ecat::CECATMaster::kSdoTimeoutUs / 1000 + 300;
  const std::vector<Case> cases = {
      {"slave vanished before the pass", 0, [&](bool on) { seg.Slave(2).dropped = on; },
       "slave 2 is not present: the frame's working counter does not count it", false},
      {"slave vanished in the pass", 0x2028, [&](bool on) { seg.Slave(2).dropped = on; },
       ": slave 2 is not present: the frame's working counter does not count it", false},
      {"cable cut before the pass", 0, [&](bool on) { seg.unplugged = on; }, "no frames are returning from the segment",
       true},
      {"cable cut in the pass", 0x303F, [&](bool on) { seg.unplugged = on; },
       ": no frames are returning from the segment", true},
      {"slave silent before the pass", 0, [&](bool on) { seg.Slave(2).silentMailbox = on ? -1 : 0; },
       "slave 2 did not answer object", false, silentMs},
      {"slave silent in the pass", 0x303F, [&](bool on) { seg.Slave(2).silentMailbox = on ? -1 : 0; },
       ": slave 2 did not answer object 0x20", false, silentMs},
      {"slave hung in the pass", 0x2028, [&](bool on) { seg.Slave(2).hung = on; }, ": slave 2 did not answer object 0x20",
       false, silentMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    poll.PollDeviceStatus();
    ASSERT_EQ(sys.m_bConnected, 1);
    ASSERT_EQ(master->IsPortOpen(), 1);
    Reads();
    if (c.at == 0) {
      c.outage(true);
    } else {
      std::lock_guard<std::mutex> g(lock);
      strikeAt = c.at;
      onStrike = [&c] { c.outage(true); };
    }
    const auto t0 = steady_clock::now();
    poll.PollDeviceStatus();
    EXPECT_LT(steady_clock::now() - t0, milliseconds(c.limitMs));
    EXPECT_EQ(sys.m_bConnected, 0);
    EXPECT_EQ(master->IsPortOpen(), c.closes ? 0 : 1);
    EXPECT_NE(poll.OfflineReason().find(c.reason), std::string::npos) << poll.OfflineReason();
    // Nothing read after the read that met the outage.
    std::vector<uint16_t> seen = Reads();
    if (c.at != 0) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), c.at);
    }
    if (!c.closes) {
      // The other slave is read meanwhile.
      int v = 0;
      EXPECT_TRUE(master->ReadRegister16(1, 0x0100, v, 1)) << master->GetLastErrorText();
    }
    c.outage(false);
    strikeAt = 0;
    poll.PollDeviceStatus();  // reopens when it was closed, then reads
    EXPECT_EQ(sys.m_bConnected, 1) << master->GetLastErrorText();
    EXPECT_EQ(poll.OfflineReason(), "");
  }
}

// A slave fallen back to INIT by itself with its station address kept, with
// its AL code: the poll's slave check acknowledges the error and brings it
// back to PRE-OP, whether it is the selected slave or not, without a rescan
// and without the link ever dropping.
TEST_F(StatusPollTest, ASlaveBackInInitIsBroughtBackByTheSlaveCheck) {
  for (int selected : {2, 1}) {
    SCOPED_TRACE(selected);
    sys.m_nStation = static_cast<uint8_t>(selected);
    poll.PollDeviceStatus();
    ASSERT_EQ(sys.m_bConnected, 1);
    ecsim::SimSlave& s = seg.Slave(2);
    s.initCode = 0x001B;
    s.FallToInit();
    ASSERT_EQ(s.AlStatus() & 0x0F, ecat::EC_STATE_INIT);
    poll.PollDeviceStatus();
    EXPECT_EQ(sys.m_bConnected, 1) << poll.OfflineReason();
    EXPECT_EQ(s.AlStatus(), ecat::EC_STATE_PRE_OP) << "the AL error acknowledged, the slave in PRE-OP";
    EXPECT_EQ(s.StationAddress(), 0x1002);
    int v = 0;
    EXPECT_TRUE(master->ReadRegister16(2, 0x0100, v, 1)) << master->GetLastErrorText();
    EXPECT_EQ(v, 0x0031);
    s.initCode = 0;
  }
}

// Another caller's transfer to the selected slave has just timed out (the
// slave answers again): the pass that follows gives way at once, reading
// nothing and dropping nothing; the pass after it never gives way, even
// within the same while. When the time-out is older than the while, or a
// write to the slave got through since, no pass gives way.
TEST_F(StatusPollTest, APassGivesWayOnceAfterAnotherCallersTimeOut) {
  struct Case {
    const char* what;
    std::function<void()> after;  // between the time-out and the pass
    bool givesWay;
  };
  const std::vector<Case> cases = {
      {"just timed out", [] {}, true},
      {"timed out longer ago than the while",
       [] { std::this_thread::sleep_for(milliseconds(ecat::EcStepAside::kMs + 100)); }, false},
      {"a write got through since",
       [&] {
         std::thread writer([&] { EXPECT_TRUE(master->WriteRegister16(2, 0x2002, 0, 1)); });
         writer.join();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    poll.PollDeviceStatus();
    ASSERT_EQ(sys.m_bConnected, 1);
    AnotherCallerTimesOut();
    if (HasFatalFailure()) return;
    c.after();
    Reads();
    const int requests = seg.Slave(2).sdoRequests;
    const auto t0 = steady_clock::now();
    poll.PollDeviceStatus();
    const auto took = steady_clock::now() - t0;
    EXPECT_EQ(sys.m_bConnected, 1);
    EXPECT_EQ(master->IsPortOpen(), 1);
    EXPECT_EQ(poll.OfflineReason(), "");
    if (c.givesWay) {
      EXPECT_EQ(Reads(), std::vector<uint16_t>{});
      EXPECT_EQ(seg.Slave(2).sdoRequests, requests) << "a pass giving way sends nothing to the slave";
      EXPECT_LT(took, milliseconds(200));
      // The next pass, still within the while, reads the slave.
      poll.PollDeviceStatus();
      EXPECT_EQ(sys.m_bConnected, 1);
    }
    EXPECT_EQ(Reads(), kPassReads);
  }
}

// Answers that come back late and out of order, as behind a queue served
// late: a held-up copy of an older datagram comes back long after the
// master went on (its index coming round again meanwhile). Every pass
// still reads the slave whole, and a write goes through and reads back.
TEST_F(StatusPollTest, AnswersOvertakenOnTheirWayChangeNoPassAndNoWrite) {
  seg.overtakenPercent = 5;
  seg.overtakenUs = 30000;
  for (uint16_t value = 1; value <= 5; ++value) {
    SCOPED_TRACE(value);
    Reads();
    poll.PollDeviceStatus();
    ASSERT_EQ(sys.m_bConnected, 1) << poll.OfflineReason();
    EXPECT_EQ(sys.m_nDeviceType, 0x0031);
    EXPECT_EQ(Reads(), kPassReads);
    EXPECT_TRUE(master->WriteRegister16(2, 0x2002, value, 1)) << master->GetLastErrorText();
    int v = 0;
    EXPECT_TRUE(master->ReadRegister16(2, 0x2002, v, 1)) << master->GetLastErrorText();
    EXPECT_EQ(v, value);
  }
  EXPECT_GT(seg.framesOvertaken.load(), 10);
}

// Two time-outs of another caller in a row, each just before a pass: the
// first pass gives way, the second reads on, and finding the slave silent
// drops the link after its own reply time-out.
TEST_F(StatusPollTest, NeverTwoPassesInARowGiveWay) {
  poll.PollDeviceStatus();
  ASSERT_EQ(sys.m_bConnected, 1);
  AnotherCallerTimesOut();
  if (HasFatalFailure()) return;
  Reads();
  poll.PollDeviceStatus();
  EXPECT_EQ(Reads(), std::vector<uint16_t>{});
  EXPECT_EQ(sys.m_bConnected, 1);
  AnotherCallerTimesOut();
  if (HasFatalFailure()) return;
  seg.Slave(2).silentMailbox = -1;
  poll.PollDeviceStatus();
  EXPECT_EQ(sys.m_bConnected, 0) << "the second pass gave way as well";
  EXPECT_NE(poll.OfflineReason().find("slave 2 did not answer"), std::string::npos) << poll.OfflineReason();
  seg.Slave(2).silentMailbox = 0;
}

// The rule under the poll, on any thread under EcStepAside: its reads of a
// slave another thread's transfer has just timed out at fail at once as
// stepped aside (nothing sent, neither a lost link nor a time-out); its
// writes are sent; its own time-outs and other slaves hold nothing off;
// without the scope the thread reads as ever.
TEST_F(StatusPollTest, AThreadUnderStepAsideFailsOnlyItsReadsOfTheSlaveThatJustTimedOut) {
  AnotherCallerTimesOut();
  if (HasFatalFailure()) return;
  int v = 0;
  {
    ecat::EcStepAside aside;
    EXPECT_TRUE(ecat::EcStepAside::Active());
    const int requests = seg.Slave(2).sdoRequests;
    EXPECT_EQ(master->ReadRegister16(2, 0x0100, v, 3), 0);
    EXPECT_EQ(master->LastFailureSteppedAside(), 1);
    EXPECT_EQ(master->LastFailureTimedOut(), 0);
    EXPECT_EQ(master->LastFailureLostLink(), 0);
    EXPECT_EQ(seg.Slave(2).sdoRequests, requests);
    EXPECT_TRUE(master->ReadRegister16(1, 0x0100, v, 1)) << "another slave is read";
    {
      ecat::EcStepAside nested;
    }
    EXPECT_TRUE(ecat::EcStepAside::Active()) << "the outer scope still lives";
  }
  {
    // The thread's own time-out holds nothing off for itself (once the
    // other thread's is older than the while).
    std::this_thread::sleep_for(milliseconds(ecat::EcStepAside::kMs + 100));
    ecat::EcStepAside aside;
    seg.Slave(2).silentMailbox = 1;
    EXPECT_EQ(master->ReadRegister16(2, 0x0200, v, 1), 0);
    EXPECT_EQ(master->LastFailureTimedOut(), 1);
    EXPECT_TRUE(master->ReadRegister16(2, 0x0100, v, 1)) << master->GetLastErrorText();
  }
  EXPECT_FALSE(ecat::EcStepAside::Active());
  EXPECT_TRUE(master->ReadRegister16(2, 0x0100, v, 1)) << master->GetLastErrorText();
  EXPECT_EQ(v, 0x0031);

  // Writes are sent under the scope, and one that got through ends the
  // holding off.
  AnotherCallerTimesOut();
  if (HasFatalFailure()) return;
  ecat::EcStepAside aside;
  const int requests = seg.Slave(2).sdoRequests;
  EXPECT_TRUE(master->WriteRegister16(2, 0x2002, 0, 1)) << master->GetLastErrorText();
  EXPECT_GT(seg.Slave(2).sdoRequests, requests);
  EXPECT_TRUE(master->ReadRegister16(2, 0x0100, v, 1)) << master->GetLastErrorText();
}

// An outage shorter than the old detection time is still shown: the
// thread's cycle (a pass, then about half a second) sees the link drop.
TEST_F(StatusPollTest, ShortOutageIsShown) {
  poll.PollDeviceStatus();
  ASSERT_EQ(sys.m_bConnected, 1);
  const auto t0 = steady_clock::now();
  seg.unplugged = true;
  bool dropped = false;
  while (steady_clock::now() - t0 < milliseconds(1200) && !dropped) {
    poll.PollDeviceStatus();
    dropped = sys.m_bConnected == 0;
    if (!dropped) std::this_thread::sleep_for(milliseconds(510));
  }
  const auto shownAfter = steady_clock::now() - t0;
  seg.unplugged = false;
  EXPECT_TRUE(dropped);
  EXPECT_LT(shownAfter, milliseconds(1000));
}

// A slave that is not the selected one is switched off and on while the
// status thread runs: back in INIT without its station address, it is
// found by the poll's slave check and set up again within about a second of
// its return, without a transfer to it or a rescan.
TEST_F(StatusPollTest, PowerCycledSlaveNotSelectedAnswersAgainWithinASecond) {
  sys.m_nStation = 1;
  std::atomic<bool> quit{false};
  std::thread poller([&] {
    while (!quit) {
      poll.PollDeviceStatus();
      for (int i = 0; i < 51 && !quit; ++i) std::this_thread::sleep_for(milliseconds(10));
    }
  });
  ecsim::SimSlave& s = seg.Slave(2);
  s.dropped = true;
  std::this_thread::sleep_for(milliseconds(300));
  s.PowerCycle();
  s.dropped = false;
  const auto back = steady_clock::now();
  ASSERT_EQ(s.StationAddress(), 0);
  while (steady_clock::now() - back < seconds(3) && s.AlStatus() != ecat::EC_STATE_PRE_OP)
    std::this_thread::sleep_for(milliseconds(5));
  const auto setUpAfter = steady_clock::now() - back;
  EXPECT_EQ(s.StationAddress(), 0x1002);
  EXPECT_EQ(s.AlStatus(), ecat::EC_STATE_PRE_OP);
  EXPECT_LT(setUpAfter, milliseconds(1000));
  int v = 0;
  EXPECT_TRUE(master->ReadRegister16(2, 0x0100, v, 1)) << master->GetLastErrorText();
  EXPECT_EQ(v, 0x0031);
  EXPECT_EQ(sys.m_bConnected, 1);
  quit = true;
  poller.join();
}

}  // namespace
