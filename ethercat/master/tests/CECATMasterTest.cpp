// The EtherCAT drive access against the simulated segment over a veth pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "CDriveAccessLock.h"
#include "EcatSegmentFixture.h"
#include "RequestSentNotice.h"

using namespace std::chrono;
using ecat::CECATMaster;

namespace {

class MasterTest : public ectest::SegmentFixture {};

long ElapsedMs(steady_clock::time_point t0) {
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - t0).count());
}

TEST_F(MasterTest, OpenFindsSlavesInOrderAndBringsThemToPreOp) {
  StartSegment(3);
  auto m = OpenMaster();
  ASSERT_EQ(m->IsPortOpen(), 1);
  ASSERT_EQ(m->GetSlaveCount(), 3);
  for (int i = 1; i <= 3; ++i) {
    const ecat::EcSlave& s = m->Stack().Slave(i);
    EXPECT_EQ(s.configAddr, 0x1000 + i);
    EXPECT_EQ(seg.Slave(i).StationAddress(), 0x1000 + i);
    EXPECT_EQ(s.serial, static_cast<uint32_t>(i)) << "information area read from the wrong slave";
    EXPECT_EQ(s.mbxOutStart, ecsim::kMbxRxStart);
    EXPECT_EQ(s.mbxInLen, ecsim::kMbxSize);
    EXPECT_EQ(s.state, ecat::EC_STATE_PRE_OP);
    EXPECT_EQ(seg.Slave(i).AlStatus(), ecat::EC_STATE_PRE_OP);
  }
}

TEST_F(MasterTest, RegistersMapToObjectsBothWays) {
  StartSegment(1);
  auto m = OpenMaster();
  struct Case { uint16_t reg; uint16_t index; uint8_t sub; };
  for (Case c : {Case{0x0200, 0x2002, 1}, Case{0x0500, 0x2005, 1}, Case{0x2028, 0x2020, 0x29},
                 Case{0x3107, 0x2031, 8}, Case{0x12FF, 0x2012, 0}}) {
    SCOPED_TRACE(c.reg);
    EXPECT_EQ(CECATMaster::ObjectIndex(c.reg), c.index);
    EXPECT_EQ(CECATMaster::ObjectSubindex(c.reg), c.sub);
    ASSERT_TRUE(m->WriteRegister16(1, c.reg, static_cast<uint16_t>(0xA000 + c.sub), 1));
    EXPECT_EQ(seg.Slave(1).Registers().Get16(c.reg), 0xA000 + c.sub);
    seg.Slave(1).Registers().Set16(c.reg, static_cast<uint16_t>(0x0B00 + c.sub));
    int v = -1;
    ASSERT_TRUE(m->ReadRegister16(1, c.reg, v, 1));
    EXPECT_EQ(v, 0x0B00 + c.sub);
  }
}

TEST_F(MasterTest, ThirtyTwoBitRegisterIsOneLittleEndianEntryWhateverTheWordOrder) {
  StartSegment(1);
  auto m = OpenMaster();
  for (uint16_t order : {0, 1}) {
    SCOPED_TRACE(order);
    seg.Slave(1).Registers().Set16(0x0A05, order);
    ASSERT_TRUE(m->WriteRegister32(1, 0x0105, 0x12345678, 1 - order, 10));
    EXPECT_EQ(seg.Slave(1).Registers().Get32(0x0105), 0x12345678u);
    seg.Slave(1).Registers().Set32(0x0105, 0xFFFFFFFEu);
    int v = 0;
    ASSERT_TRUE(m->ReadRegister32(1, 0x0105, v, 1 - order, 10));
    EXPECT_EQ(v, -2);
  }
  // The normal upload form carries the same entry.
  seg.Slave(1).normalUpload = true;
  seg.Slave(1).Registers().Set32(0x0105, 0x01020304);
  int n = 0;
  ASSERT_TRUE(m->ReadRegister32(1, 0x0105, n, 0, 1));
  EXPECT_EQ(n, 0x01020304);
  ASSERT_TRUE(m->ReadRegister16(1, 0x0200, n, 1));
  EXPECT_EQ(n, 2101);
  seg.Slave(1).normalUpload = false;
  // A 16-bit read of a 4-byte entry takes the low 16 bits.
  seg.Slave(1).Registers().Set32(0x0105, 0x0001FFFF);
  int v = 0;
  ASSERT_TRUE(m->ReadRegister16(1, 0x0105, v, 1));
  EXPECT_EQ(v, 0xFFFF);
}

TEST_F(MasterTest, StationOutsideTheSegmentFailsAtOnceWithoutTransfer) {
  StartSegment(3, /*lastWithoutMailbox=*/false);
  auto m = OpenMaster();
  for (uint8_t station : {4, 0, 200}) {
    SCOPED_TRACE(station);
    int before = seg.Slave(1).sdoRequests + seg.Slave(2).sdoRequests + seg.Slave(3).sdoRequests;
    auto t0 = steady_clock::now();
    int v = 77;
    EXPECT_FALSE(m->ReadRegister16(station, 0x0200, v, 10));
    EXPECT_FALSE(m->WriteRegister16(station, 0x0500, 1, 10));
    EXPECT_LT(ElapsedMs(t0), 50);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(seg.Slave(1).sdoRequests + seg.Slave(2).sdoRequests + seg.Slave(3).sdoRequests, before);
  }
  int v = 0;
  EXPECT_TRUE(m->ReadRegister16(3, 0x0200, v, 1));
  EXPECT_EQ(v, 2103);
}

TEST_F(MasterTest, TryCountsAsEachOperationUsesThem) {
  StartSegment(1);
  auto m = OpenMaster();
  ecsim::SimSlave& s = seg.Slave(1);
  int v = 5;
  // No tries: no transfer at all.
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 0));
  EXPECT_EQ(s.sdoRequests, 0);
  // Answers on the second try: exactly two transfers.
  s.mailboxErrors = 1;
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 3));
  EXPECT_EQ(v, 2101);
  EXPECT_EQ(s.sdoRequests, 2);
  // A try that times out ends the tries: the next would wait as long.
  s.sdoRequests = 0;
  s.silentMailbox = 1;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 3));
  EXPECT_EQ(m->LastFailureTimedOut(), 1);
  EXPECT_EQ(s.sdoRequests, 1);
  EXPECT_LT(ElapsedMs(t0), 1000);
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 3)) << m->GetLastErrorText();
  // One transfer whatever the count; a failed 32-bit read stores 0.
  for (int op = 0; op < 3; ++op) {
    SCOPED_TRACE(op);
    s.sdoRequests = 0;
    s.silentMailbox = -1;
    t0 = steady_clock::now();
    int out = 99;
    int ok = op == 0 ? m->ReadRegister32(1, 0x0105, out, 0, 10)
           : op == 1 ? m->WriteRegister32(1, 0x0105, 1, 0, 10)
                     : m->WriteRegister16(1, 0x0500, 1, 10);
    long ms = ElapsedMs(t0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.sdoRequests, 1);
    EXPECT_GE(ms, 690);
    EXPECT_LT(ms, 1200);
    if (op == 0) {
      EXPECT_EQ(out, 0);
    }
  }
  s.silentMailbox = 0;
}

TEST_F(MasterTest, FailuresOfTheSlaveAreFailuresOfTheCall) {
  StartSegment(3);
  auto m = OpenMaster();
  int v = 11;
  // SDO abort: failure at once, the code kept by the stack, last error 0.
  seg.Slave(1).SetAbort(0x2002, 1, 0x08000022);
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_LT(ElapsedMs(t0), 200);
  EXPECT_EQ(m->Stack().LastSdoFailure(), ecat::SdoFailure::Abort);
  EXPECT_EQ(m->Stack().LastAbortCode(), 0x08000022u);
  EXPECT_EQ(m->GetLastError(), 0);
  EXPECT_EQ(v, 11);
  // An object the drive does not have.
  EXPECT_FALSE(m->ReadRegister16(1, 0x7777, v, 1));
  EXPECT_EQ(m->Stack().LastAbortCode(), ecsim::kAbortNoObject);
  // A write of the wrong size for the entry.
  EXPECT_FALSE(m->WriteRegister16(1, 0x0105, 1, 1));
  EXPECT_EQ(m->Stack().LastAbortCode(), ecsim::kAbortLength);
  // Wrong working counter.
  seg.Slave(2).wrongWkc = true;
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
  seg.Slave(2).wrongWkc = false;
  EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1));
  // A slave dropping out takes the ones behind it; those before still answer.
  seg.Slave(2).dropped = true;
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_FALSE(m->ReadRegister16(3, 0x0200, v, 1));
  EXPECT_TRUE(m->ReadRegister16(1, 0x0500, v, 1));
  seg.Slave(2).dropped = false;
  EXPECT_TRUE(m->ReadRegister16(3, 0x0200, v, 1));
  EXPECT_EQ(v, 2103);
}

// A caller that asked to hear when its request has left (a stop over a lost
// link) hears it once the request is in the slave's mailbox, before the
// reply: at once for a silent slave whose reply time-out the call still
// waits out; never for a request that could not be handed over.
TEST_F(MasterTest, ARequestIsToldSentWhenItIsInTheMailboxNotWhenItsReplyIsIn) {
  StartSegment(2);
  auto m = OpenMaster();
  struct Case {
    const char* what;
    std::function<void(bool)> set;
    bool ok;     // the write's outcome
    bool told;   // heard as sent
    long callMs; // the call's shortest time
  };
  const Case cases[] = {
      {"answering", [](bool) {}, true, true, 0},
      {"silent", [&](bool on) { seg.Slave(1).silentMailbox = on ? -1 : 0; }, false, true, 650},
      {"gone", [&](bool on) { seg.Slave(1).dropped = on; }, false, false, 0},
      {"cable pulled", [&](bool on) { seg.unplugged = on; }, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(true);
    int told = 0;
    steady_clock::time_point heard;
    const auto t0 = steady_clock::now();
    int ok = 0;
    {
      RequestSentNotice notice([&] {
        ++told;
        heard = steady_clock::now();
      });
      ok = m->WriteRegister16(1, 0x0500, 3, 1);
      // Once per notice, whatever the thread sends after.
      if (c.ok) m->WriteRegister16(1, 0x0500, 4, 1);
    }
    const long callMs = ElapsedMs(t0);
    c.set(false);
    EXPECT_EQ(ok != 0, c.ok);
    EXPECT_EQ(told, c.told ? 1 : 0);
    EXPECT_GE(callMs, c.callMs);
    if (told) EXPECT_LT(duration_cast<milliseconds>(heard - t0).count(), 150) << "heard only after the reply time-out";
    // The slave answering again before the next case (a write gets through
    // whatever came before it).
    const auto until = steady_clock::now() + seconds(5);
    while (!m->WriteRegister16(1, 0x0500, 0, 1) && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(50));
  }
}

TEST_F(MasterTest, SlaveWithoutMailboxReachesPreOpButRefusesTransfers) {
  StartSegment(2, /*lastWithoutMailbox=*/true);
  auto m = OpenMaster();
  ASSERT_EQ(m->GetSlaveCount(), 2);
  EXPECT_EQ(seg.Slave(2).AlStatus(), ecat::EC_STATE_PRE_OP);
  int v = 0;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 10));
  EXPECT_LT(ElapsedMs(t0), 50);
  EXPECT_EQ(m->Stack().LastSdoFailure(), ecat::SdoFailure::NoMailbox);
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
}

TEST_F(MasterTest, CloseAndReopen) {
  StartSegment(2);
  auto m = OpenMaster();
  m->ClosePort();
  EXPECT_EQ(m->IsPortOpen(), 0);
  EXPECT_EQ(m->GetSlaveCount(), 0);
  int v = 0;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 10));
  EXPECT_FALSE(m->WriteRegister32(1, 0x0105, 1, 0, 1));
  EXPECT_LT(ElapsedMs(t0), 20);
  ASSERT_TRUE(m->Reconnect());
  EXPECT_EQ(m->GetSlaveCount(), 2);
  EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1));
  // Reconnect on an open master closes it first and finds the segment again.
  EXPECT_TRUE(m->Reconnect());
  EXPECT_EQ(m->GetSlaveCount(), 2);
}

TEST_F(MasterTest, OpenFailsWithoutSlavesOrAdapter) {
  StartSegment(1);
  seg.unplugged = true;
  CECATMaster silent(net.master);
  EXPECT_FALSE(silent.OpenNetwork());
  EXPECT_EQ(silent.IsPortOpen(), 0);
  EXPECT_EQ(silent.GetSlaveCount(), 0);
  CECATMaster missing(net.master + "-gone");
  EXPECT_FALSE(missing.OpenNetwork());
  seg.unplugged = false;
  CECATMaster good(net.master);
  EXPECT_TRUE(good.OpenNetwork());
}

TEST_F(MasterTest, OperationsWithoutFunctionOverEtherCat) {
  StartSegment(1);
  auto m = OpenMaster();
  uint8_t block[128] = {0};
  uint16_t words[100] = {0};
  int bytes = 200;
  EXPECT_FALSE(m->ReadBlock(1, 0, block));
  EXPECT_FALSE(m->ReadHoldingRegisters(1, 0xFF01, 22, words, bytes));
  EXPECT_FALSE(m->WriteMultipleRegisters(1, 0xFFE0, words, 100));
  EXPECT_EQ(m->IsStreamRunning(), 0);
  EXPECT_EQ(m->GetLastError(), 0);
  EXPECT_EQ(seg.Slave(1).sdoRequests, 0);
}

TEST_F(MasterTest, ScanListsVersionWordsAndMinusOneForSilentVersion) {
  StartSegment(3);
  auto m = OpenMaster();
  seg.Slave(2).SetAbort(0x2002, 1, ecsim::kAbortNoObject);
  std::vector<std::pair<int, int>> list{{9, 9}};
  ASSERT_TRUE(ecat::ScanSlaves(list, m.get()));
  std::vector<std::pair<int, int>> want{{1, 2101}, {2, -1}, {3, 2103}};
  EXPECT_EQ(list, want);
  m->ClosePort();
  EXPECT_FALSE(ecat::ScanSlaves(list, m.get()));
  EXPECT_TRUE(list.empty());
}

// A drive whose application hangs costs the scan one reply time-out, and it
// is listed as not answering with its reason, not as another maker's
// device; a slave refusing the version object is that.
TEST_F(MasterTest, ScanListsAHungDriveAsNotAnsweringWithinOneTimeOut) {
  StartSegment(3);
  auto m = OpenMaster();
  seg.Slave(2).hung = true;
  seg.Slave(3).SetAbort(0x2002, 1, ecsim::kAbortNoObject);
  std::vector<std::pair<int, int>> list;
  std::vector<std::string> errors;
  std::vector<int> silent;
  const auto t0 = steady_clock::now();
  ASSERT_TRUE(ecat::ScanSlaves(list, m.get(), &errors, &silent));
  EXPECT_LT(ElapsedMs(t0), 1000);
  seg.Slave(2).hung = false;
  std::vector<std::pair<int, int>> want{{1, 2101}, {2, -1}, {3, -1}};
  EXPECT_EQ(list, want);
  EXPECT_EQ(silent, (std::vector<int>{0, 1, 0}));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[1].rfind("register 0x0200 of station 2: slave 2 did not answer object 0x2002:01", 0), 0u)
      << errors[1];
  EXPECT_NE(errors[2].find("0x06020000"), std::string::npos) << errors[2];
}

// A ten-try read of a hung slave beside another thread's reads of an
// answering slave: the hung read ends after its first time-out, and no read
// of the other slave waits longer than one reply time-out for it; each
// failure names its own register.
TEST_F(MasterTest, AHungSlaveHoldsNoOtherSlaveLongerThanOneTimeOut) {
  StartSegment(2);
  auto m = OpenMaster();
  const long timeoutMs = CECATMaster::kSdoTimeoutUs / 1000;
  seg.Slave(2).hung = true;
  std::atomic<bool> reading{true};
  std::atomic<long> longestMs{0};
  std::atomic<int> reads{0}, failures{0};
  std::thread other([&] {
    while (reading) {
      int v = 0;
      const auto t0 = steady_clock::now();
      if (!m->ReadRegister16(1, 0x0200, v, 10) || v != 2101) ++failures;
      longestMs = std::max(longestMs.load(), ElapsedMs(t0));
      ++reads;
    }
  });
  std::this_thread::sleep_for(milliseconds(20));
  std::vector<long> hungMs;
  std::vector<std::string> why;
  for (uint16_t reg : {0x000D, 0x0011}) {
    int v = 55;
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(m->ReadRegister16(2, reg, v, 10));
    hungMs.push_back(ElapsedMs(t0));
    why.push_back(m->GetLastErrorText());
    EXPECT_EQ(m->LastFailureTimedOut(), 1);
    EXPECT_EQ(v, 55);
  }
  reading = false;
  other.join();
  seg.Slave(2).hung = false;
  for (long ms : hungMs) EXPECT_LE(ms, timeoutMs + 150) << "ten tries of a hung slave end with its first time-out";
  EXPECT_LE(longestMs.load(), timeoutMs + 150) << "a read of the answering slave waited behind more than one time-out";
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(reads.load(), 5);
  EXPECT_EQ(why[0].rfind("register 0x000D of station 2: ", 0), 0u) << why[0];
  EXPECT_EQ(why[1].rfind("register 0x0011 of station 2: ", 0), 0u) << why[1];
  EXPECT_EQ(why[1].find("0x000D"), std::string::npos) << why[1];
}

// A hung slave keeps the request it let time out in its mailbox: the next
// transfer to it (a stop after the watch's read timed out) fails at once,
// named so, instead of waiting out a second time-out for room. Once the
// application runs again it is served as before.
TEST_F(MasterTest, AfterAHungSlaveLetARequestTimeOutTheNextFailsAtOnce) {
  StartSegment(1);
  auto m = OpenMaster();
  const long timeoutMs = CECATMaster::kSdoTimeoutUs / 1000;
  seg.Slave(1).SetRegister(0x3008, 1);
  seg.Slave(1).hung = true;
  int v = 0;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 10));
  EXPECT_GE(ElapsedMs(t0), timeoutMs - 50);
  for (int i = 0; i < 2; ++i) {
    t0 = steady_clock::now();
    EXPECT_FALSE(m->WriteRegister16(1, 0x3008, 0, 1));
    EXPECT_LT(ElapsedMs(t0), 150) << "waited for room in the mailbox of a hung slave";
    EXPECT_EQ(m->LastFailureTimedOut(), 1);
    EXPECT_NE(m->GetLastErrorText().find("has not taken its last request"), std::string::npos) << m->GetLastErrorText();
  }
  seg.Slave(1).hung = false;
  EXPECT_TRUE(m->WriteRegister16(1, 0x3008, 0, 1)) << m->GetLastErrorText();
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x3008), 0);
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1)) << m->GetLastErrorText();
  EXPECT_EQ(v, 2101);
}

// A window's look at a moving axis and its stop are urgent callers: once
// the slave has been silent to one (its own read timed out, or its write
// waited behind another caller's time-out), that caller's next transfers to
// it fail at once, not sent, for a while, so a stop sequence over a lost
// link costs one reply time-out, not one per step. Every other transfer
// goes out as before, the emergency stop always, and the stop whose message
// waits for its request to leave; so does the same caller's after the while. The slave answers again before each next transfer, so
// whatever is sent goes through.
TEST_F(MasterTest, AfterASlaveWasSilentToAnUrgentCallerItsNextStepsAreNotSent) {
  StartSegment(1);
  auto m = OpenMaster();
  ecsim::SimSlave& s = seg.Slave(1);
  s.SetRegister(0x3008, 1);
  const long timeoutMs = CECATMaster::kSdoTimeoutUs / 1000;
  using Lock = CDriveAccessLock;
  enum Scope { kPlain, kUrgent, kEmergency, kUrgentNoticed };  // the last: its message waits for it to leave
  struct Case {
    const char* name;
    bool otherThread;  // the next transfer from a thread of its own
    Scope scope;
    bool write;
    long afterMs;       // between the time-out and the next transfer
    bool waitedBehind;  // the silent caller's write waited behind another's time-out
    bool sent;
  };
  const std::vector<Case> cases = {
      {"its next write", false, kUrgent, true, 0, false, false},
      {"its next read", false, kUrgent, false, 0, false, false},
      {"its next write, not urgent", false, kPlain, true, 0, false, true},
      {"its emergency stop", false, kEmergency, true, 0, false, true},
      {"its stop whose message waits for it to leave", false, kUrgentNoticed, true, 0, false, true},
      {"another caller's urgent write", true, kUrgent, true, 0, false, true},
      {"its urgent write after the while", false, kUrgent, true, CECATMaster::kAfterOwnTimeOutMs + 100, false, true},
      {"an urgent write behind another's time-out, then its next read", false, kUrgent, false, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The silent caller: the first thread, urgent, its read timed out, or
    // its write not sent behind another thread's read timing out.
    std::atomic<int> firstFailedAtOnce{-1};
    s.sdoRequests = 0;
    std::thread first([&] {
      int v = 0;
      std::optional<Lock::Urgent> urgent(std::in_place);
      if (!c.waitedBehind) {
        s.silentMailbox = 1;
        const auto t0 = steady_clock::now();
        EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 10));
        EXPECT_GE(ElapsedMs(t0), timeoutMs - 50);
      } else {
        std::thread other([&] {
          s.silentMailbox = 1;
          EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
        });
        while (s.sdoRequests == 0) std::this_thread::sleep_for(milliseconds(1));
        const auto t0 = steady_clock::now();
        const int before = s.sdoRequests;
        firstFailedAtOnce = !m->WriteRegister16(1, 0x3008, 0, 1) && s.sdoRequests == before;
        EXPECT_EQ(m->LastFailureTimedOut(), 1);
        EXPECT_GE(ElapsedMs(t0), timeoutMs - 150) << "the write did not wait behind the other's time-out";
        other.join();
      }
      urgent.reset();
      EXPECT_EQ(s.silentMailbox.load(), 0) << "the slave answers again";
      std::this_thread::sleep_for(milliseconds(c.afterMs));
      const auto next = [&] {
        std::optional<Lock::Urgent> u;
        std::optional<Lock::First> f;
        std::optional<RequestSentNotice> notice;
        if (c.scope == kUrgent || c.scope == kUrgentNoticed) u.emplace();
        if (c.scope == kEmergency) f.emplace();
        if (c.scope == kUrgentNoticed) notice.emplace([] {});
        const int before = s.sdoRequests;
        const auto t0 = steady_clock::now();
        const int ok = c.write ? m->WriteRegister16(1, 0x3008, 0, 1) : m->ReadRegister16(1, 0x0200, v, 1);
        EXPECT_EQ(ok != 0, c.sent) << m->GetLastErrorText();
        EXPECT_EQ(s.sdoRequests - before, c.sent ? 1 : 0);
        if (!c.sent) {
          EXPECT_LT(ElapsedMs(t0), 100);
          EXPECT_EQ(m->LastFailureTimedOut(), 1);
          EXPECT_EQ(m->LastFailureLostLink(), 0);
        }
      };
      if (c.otherThread) {
        std::thread(next).join();
      } else {
        next();
      }
    });
    first.join();
    if (c.waitedBehind) EXPECT_EQ(firstFailedAtOnce.load(), 1) << "the write behind the time-out was sent";
    s.sdoRequests = 0;
    // A write that gets through ends it all for the next case.
    ASSERT_TRUE(m->WriteRegister16(1, 0x3008, 0, 1)) << m->GetLastErrorText();
    s.sdoRequests = 0;
  }
}

// The adapter unplugged while the master is open: requests fail at once
// instead of waiting out their time-outs, and reopening fails.
TEST_F(MasterTest, AdapterGoneWhileOpen) {
  StartSegment(2);
  auto m = OpenMaster();
  int v = 0;
  ASSERT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  net.Destroy();
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 10));
  EXPECT_FALSE(m->WriteRegister16(2, 0x0500, 1, 10));
  EXPECT_LT(ElapsedMs(t0), 700);
  EXPECT_FALSE(m->Reconnect());
  EXPECT_EQ(m->IsPortOpen(), 0);
}

// The simulated segment refuses every adapter that is not a veth device.
TEST_F(MasterTest, SegmentRunsOnlyOnVeth) {
  StartSegment(1);
  ecsim::SimSegment other;
  other.AddSlave();
  std::string why;
  EXPECT_FALSE(other.Start(net.ns, "lo", &why));
  EXPECT_NE(why.find("veth"), std::string::npos) << why;
  EXPECT_FALSE(other.Start(net.ns, "nonexistent0", &why));
}

// Every master keeps its own state: closing or destroying one (a probe)
// leaves another on the same adapter working.
TEST_F(MasterTest, DestroyingAProbeLeavesTheMasterInServiceWorking) {
  StartSegment(2);
  auto inService = OpenMaster();
  {
    CECATMaster probe(net.master);
    ASSERT_TRUE(probe.OpenNetwork());
    int v = 0;
    EXPECT_TRUE(probe.ReadRegister16(2, 0x0200, v, 1));
  }
  int v = 0;
  EXPECT_TRUE(inService->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(v, 2102);
}

TEST_F(MasterTest, ConcurrentCallersAreSerialised) {
  StartSegment(2);
  auto m = OpenMaster();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        uint8_t station = static_cast<uint8_t>(1 + (t % 2));
        uint16_t reg = static_cast<uint16_t>(0x3107);
        if (!m->WriteRegister16(station, reg, static_cast<uint16_t>(i), 1)) ++failures;
        int v = 0;
        if (!m->ReadRegister16(station, 0x0200, v, 1) || v != 2100 + station) ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
}

// The frames on the wire, dissected by tshark: nothing malformed, no
// warnings, and the datagrams and mailbox traffic recognised as EtherCAT.
TEST_F(MasterTest, FramesDissectCleanly) {
  StartSegment(3, /*lastWithoutMailbox=*/true);
  int rc = 0;
  ectest::RunCommand("command -v tshark", &rc);
  if (rc != 0) GTEST_SKIP() << "tshark is not installed";
  std::string dir = ectest::MakeTempDir();
  std::string cap = dir + "/ecat.pcap";
  ectest::PcapRecorder rec;
  ASSERT_TRUE(rec.Start(net.master, cap));
  // Lost frames, resent datagrams, repeat requests, emergency messages and
  // a mailbox error reply are on the wire too.
  seg.lossBeforePercent = 4;
  seg.lossAfterPercent = 4;
  seg.Slave(1).emergencies = 2;
  seg.Slave(2).mailboxErrors = 1;
  {
    auto m = OpenMaster();
    int e = 0;
    EXPECT_FALSE(m->ReadRegister16(2, 0x0200, e, 1));
    EXPECT_EQ(m->Stack().LastSdoFailure(), ecat::SdoFailure::MailboxError);
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(m->ReadRegister16(1 + i % 2, 0x0200, e, 1));
    int v = 0;
    EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
    EXPECT_TRUE(m->WriteRegister16(2, 0x0500, 0x1234, 1));
    EXPECT_TRUE(m->WriteRegister32(1, 0x0105, 0x10203040, 0, 1));
    EXPECT_TRUE(m->ReadRegister32(1, 0x0105, v, 0, 1));
    seg.Slave(1).normalUpload = true;
    EXPECT_TRUE(m->ReadRegister32(1, 0x0105, v, 0, 1));
    seg.Slave(1).normalUpload = false;
    // A normal (not expedited) download, refused for its size.
    EXPECT_EQ(m->Stack().SDOwrite(1, 0x2001, 6, false, 6, "\x01\x02\x03\x04\x05\x06", 700000), 0);
    EXPECT_EQ(m->Stack().LastAbortCode(), ecsim::kAbortLength);
    seg.Slave(2).SetAbort(0x2002, 1, 0x06010000);
    EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
    // Objects in segments both ways, an emergency sent on its own, state
    // changes up to OP and a refused one.
    seg.Slave(1).SetDeviceName(std::string(300, 'n'));
    std::vector<uint8_t> big(1000, 0x5A);
    int size = 1000;
    EXPECT_EQ(m->Stack().SDOread(1, 0x1008, 0, false, &size, big.data(), 700000), 1) << m->Stack().LastFailureText();
    EXPECT_EQ(size, 300);
    EXPECT_EQ(m->Stack().SDOwrite(1, 0x1F50, 1, false, 300, big.data(), 700000), 1) << m->Stack().LastFailureText();
    seg.Slave(1).RaiseEmergency(0x5530);
    EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
    EXPECT_TRUE(m->Stack().Slave(1).hasEmergency);
    EXPECT_TRUE(m->Stack().RequestState(1, ecat::EC_STATE_SAFE_OP));
    EXPECT_TRUE(m->Stack().RequestState(1, ecat::EC_STATE_OP));
    seg.Slave(2).refuseSafeOp = 0x001D;
    EXPECT_FALSE(m->Stack().RequestState(2, ecat::EC_STATE_SAFE_OP));
    EXPECT_TRUE(m->Stack().RequestState(0, ecat::EC_STATE_PRE_OP));
    m->ClosePort();
  }
  seg.lossBeforePercent = 0;
  seg.lossAfterPercent = 0;
  long frames = rec.Stop();
  ASSERT_GT(frames, 20);
  std::string bad = ectest::RunCommand(
      "tshark -n -r " + cap + " -Y '_ws.malformed || _ws.expert.severity >= warning' 2>/dev/null", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(bad, "") << "tshark flags frames; capture kept in " << cap;
  std::string ecat = ectest::RunCommand("tshark -n -r " + cap + " -Y ecat 2>/dev/null | wc -l", &rc);
  EXPECT_EQ(std::stol(ecat), frames) << "frames not dissected as EtherCAT";
  std::string coe = ectest::RunCommand("tshark -n -r " + cap + " -Y 'ecat_mailbox.coe' 2>/dev/null | wc -l", &rc);
  EXPECT_GE(std::stol(coe), 10) << "mailbox traffic not recognised as CoE";
  if (!HasFailure()) ectest::RunCommand("rm -rf " + dir);
}

}  // namespace

namespace {

// The stand-alone simulated segment program answers like the library.
TEST(SegmentProgram, AnswersTheScan) {
  ectest::VethNetns net;
  std::string why;
  if (!net.Create(&why)) GTEST_SKIP() << "EtherCAT segment tests skipped: " << why;
  const char* bin = std::getenv("TW_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  std::string exe = std::string(bin) + "/bin/ecat-sim";
  std::string log = ectest::MakeTempDir() + "/sim.log";
  int rc = 0;
  // Loss on, the third slave refusing PRE-OP, emergencies before replies.
  std::string pid = ectest::RunCommand(exe + " --netns " + net.ns + " --if " + net.slave +
                                       " --slaves 3 --version 2105 --loss 3 --seed 11 --emergencies 5"
                                       " --at 3 --refuse-preop 0x001D >" + log + " 2>&1 & echo $!", &rc);
  ASSERT_EQ(rc, 0);
  // Wait until it reports that it runs.
  for (int i = 0; i < 100 && ectest::RunCommand("cat " + log).find("slave(s)") == std::string::npos; ++i)
    std::this_thread::sleep_for(milliseconds(20));
  CECATMaster m(net.master);
  bool opened = m.OpenNetwork();
  std::vector<std::pair<int, int>> list;
  std::vector<std::string> errors;
  if (opened) ecat::ScanSlaves(list, &m, &errors);
  ectest::RunCommand("kill " + pid);
  ASSERT_TRUE(opened) << ectest::RunCommand("cat " + log);
  std::vector<std::pair<int, int>> want{{1, 2105}, {2, 2105}, {3, -1}};
  EXPECT_EQ(list, want);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[2].find("AL status code 0x001D (invalid output configuration)"), std::string::npos) << errors[2];
  EXPECT_NE(m.Stack().Slave(1).lastEmergency, 0);
  // It refuses an adapter that is not a veth.
  std::string out = ectest::RunCommand(exe + " --netns " + net.ns + " --if lo 2>&1", &rc);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("veth"), std::string::npos) << out;
}

}  // namespace
