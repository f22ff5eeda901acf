// What real slaves do and the master must cope with, played by the simulated
// segment: counters that restart in INIT, refused state changes, emergencies
// sent at any time, objects larger than one mailbox message, and the three
// ways a slave stops answering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EcMailbox.h"
#include "EcTexts.h"
#include "EcatSegmentFixture.h"
#include "LanguageTexts.h"

using namespace std::chrono;
using ecat::CECATMaster;
using ecat::EcStack;

namespace {

class SlaveCasesTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    StartSegment(2);
    if (IsSkipped()) return;
    for (int i = 1; i <= 2; ++i) seg.Slave(i).SetRegister(0x2006, 0);
    m = OpenMaster();
  }
  EcStack& St() { return m->Stack(); }
  // The object read whole, or empty with the failure recorded.
  std::vector<uint8_t> Upload(int slave, uint16_t index, uint8_t sub, int room = 4096) {
    std::vector<uint8_t> buf(static_cast<size_t>(room));
    int size = room;
    if (St().SDOread(static_cast<uint16_t>(slave), index, sub, false, &size, buf.data(), 700000) <= 0) return {};
    buf.resize(static_cast<size_t>(size));
    return buf;
  }
  bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  std::unique_ptr<CECATMaster> m;
};

long Ms(steady_clock::time_point t0) {
  return static_cast<long>(duration_cast<milliseconds>(steady_clock::now() - t0).count());
}

// The slave's first reply after INIT carries counter 1 again; had the
// master kept its old counter, that reply would pass for a repeat.
TEST_F(SlaveCasesTest, MailboxCountersStartAgainAfterInit) {
  int v = 0;
  for (int i = 0; i < 14 && St().Slave(1).mbxInCnt != 1; ++i) ASSERT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  ASSERT_EQ(St().Slave(1).mbxInCnt, 1);
  ASSERT_TRUE(St().RequestState(1, ecat::EC_STATE_INIT));
  ASSERT_TRUE(St().RequestState(1, ecat::EC_STATE_PRE_OP));
  const auto t0 = steady_clock::now();
  EXPECT_TRUE(m->WriteRegister16(1, 0x2006, 4321, 1)) << m->GetLastErrorText();
  EXPECT_LT(Ms(t0), 500);
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x2006), 4321);
  EXPECT_TRUE(m->ReadRegister16(1, 0x2006, v, 1));
  EXPECT_EQ(v, 4321);
}

// A refused state is acknowledged: the slave stays usable where it was, a
// request for a state it can take succeeds, transfers go on.
TEST_F(SlaveCasesTest, RefusedStateIsAcknowledgedAndTheSlaveGoesOn) {
  struct Case {
    const char* what;
    std::atomic<uint16_t> ecsim::SimSlave::*knob;
    uint16_t from;  // where the request starts
    uint16_t state;
    const char* text;
  };
  const Case cases[] = {
      {"SAFE-OP", &ecsim::SimSlave::refuseSafeOp, ecat::EC_STATE_PRE_OP, ecat::EC_STATE_SAFE_OP,
       "slave 1 refused SAFE-OP and stays in PRE-OP: AL status code 0x001D (invalid output configuration)"},
      {"OP", &ecsim::SimSlave::refuseOp, ecat::EC_STATE_SAFE_OP, ecat::EC_STATE_OP,
       "slave 1 refused OP and stays in SAFE-OP: AL status code 0x001D (invalid output configuration)"},
      {"BOOT", &ecsim::SimSlave::refuseBoot, ecat::EC_STATE_INIT, ecat::EC_STATE_BOOT,
       "slave 1 refused BOOT and stays in INIT: AL status code 0x001D (invalid output configuration)"},
  };
  ecsim::SimSlave& s = seg.Slave(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(St().RequestState(1, ecat::EC_STATE_PRE_OP)) << St().Slave(1).stateError;
    if (c.from == ecat::EC_STATE_SAFE_OP) ASSERT_TRUE(St().RequestState(1, ecat::EC_STATE_SAFE_OP));
    if (c.from == ecat::EC_STATE_INIT) ASSERT_TRUE(St().RequestState(1, ecat::EC_STATE_INIT));
    (s.*c.knob) = 0x001D;
    EXPECT_FALSE(St().RequestState(1, c.state));
    EXPECT_EQ(St().Slave(1).stateError, c.text);
    EXPECT_EQ(s.AlStatus(), c.from) << "the error indicator is acknowledged";
    EXPECT_EQ(St().Slave(1).state, c.from);
    (s.*c.knob) = 0;
    if (c.from != ecat::EC_STATE_INIT) {
      int v = 0;
      EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1)) << m->GetLastErrorText();
    }
    EXPECT_TRUE(St().RequestState(1, c.state)) << St().Slave(1).stateError;
    EXPECT_EQ(s.AlStatus(), c.state);
    EXPECT_TRUE(St().RequestState(1, ecat::EC_STATE_INIT));
    EXPECT_TRUE(St().RequestState(1, ecat::EC_STATE_PRE_OP)) << St().Slave(1).stateError;
    int v = 0;
    EXPECT_TRUE(m->WriteRegister16(1, 0x2006, 7, 1)) << m->GetLastErrorText();
    EXPECT_TRUE(m->ReadRegister16(1, 0x2006, v, 1));
    EXPECT_EQ(v, 7);
  }
  // Out of order: OP straight from PRE-OP is not a state change the slave takes.
  EXPECT_FALSE(St().RequestState(1, ecat::EC_STATE_OP));
  EXPECT_TRUE(Contains(St().Slave(1).stateError, "0x0011 (invalid requested state change)"));
  EXPECT_TRUE(St().RequestState(0, ecat::EC_STATE_SAFE_OP));
  EXPECT_TRUE(St().RequestState(0, ecat::EC_STATE_OP));
  int v = 0;
  EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(v, 2102);
}

// An emergency the slave sends on its own is kept, named with a failure of
// that slave, and its error register is 0x1001's.
TEST_F(SlaveCasesTest, EmergencySentOnItsOwnIsKeptAndNamed) {
  seg.Slave(2).RaiseEmergency(0x4310, 0x81);
  int v = 0;
  ASSERT_TRUE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(St().Slave(2).lastEmergency, 0x4310);
  EXPECT_EQ(m->GetEmergencyText(2), "error code 0x4310 (temperature), error register 0x81");
  EXPECT_EQ(m->GetEmergencyText(1), "");
  EXPECT_EQ(Upload(2, 0x1001, 0), std::vector<uint8_t>{0x81});
  // Between transfers too, and with a failure of that slave only.
  seg.Slave(2).loneEmergencies = 1;
  seg.Slave(2).emergencyCode = 0x5530;
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_FALSE(m->ReadRegister16(2, 0x7777, v, 1));
  EXPECT_TRUE(Contains(m->GetLastErrorText(), "; its last emergency: error code 0x5530 (device hardware), "
                                              "error register 0x81"))
      << m->GetLastErrorText();
  EXPECT_FALSE(m->ReadRegister16(1, 0x7777, v, 1));
  EXPECT_FALSE(Contains(m->GetLastErrorText(), "emergency")) << m->GetLastErrorText();
}

// Objects of any size both ways: expedited, normal, and in segments with a
// short last segment or one that fills its message exactly.
TEST_F(SlaveCasesTest, ObjectsOfAnySizeGoBothWays) {
  for (size_t n : {0u, 1u, 4u, 5u, 112u, 113u, 231u, 232u, 300u, 1000u}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + n);
    ASSERT_EQ(St().SDOwrite(1, 0x1F50, 1, false, static_cast<int>(n), data.data(), 700000), 1) << St().LastFailureText();
    EXPECT_EQ(seg.Slave(1).ProgramData(), data);
    std::vector<uint8_t> back(2000, 0xEE);
    int size = 2000;
    ASSERT_EQ(St().SDOread(1, 0x1F50, 1, false, &size, back.data(), 700000), 1) << St().LastFailureText();
    back.resize(static_cast<size_t>(size));
    EXPECT_EQ(back, data);
  }
  const std::string name(300, 'N');
  seg.Slave(1).SetDeviceName(name + "!");
  const auto t0 = steady_clock::now();
  std::vector<uint8_t> got = Upload(1, 0x1008, 0);
  EXPECT_LT(Ms(t0), 300) << "answered at once, not after the reply time-out";
  EXPECT_EQ(std::string(got.begin(), got.end()), name + "!");
  // The identity object and the device type.
  EXPECT_EQ(Upload(1, 0x1018, 0), std::vector<uint8_t>{4});
  EXPECT_EQ(Upload(1, 0x1018, 1), (std::vector<uint8_t>{0x17, 0x0A, 0, 0}));
  EXPECT_EQ(Upload(2, 0x1018, 4), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(Upload(1, 0x1000, 0), (std::vector<uint8_t>{0x92, 0x01, 0x02, 0x00}));
  got = Upload(2, 0x100A, 0);
  EXPECT_EQ(std::string(got.begin(), got.end()), "210.2");
  EXPECT_TRUE(Upload(1, 0x1018, 5).empty());
  EXPECT_EQ(St().LastAbortCode(), ecsim::kAbortNoSubindex);
}

// "Too large" is the slave's word only: a slave that refuses segments says
// so; room too small at the caller is said otherwise.
TEST_F(SlaveCasesTest, ObjectTooLargeOnlyWhereTheSlaveRefuses) {
  seg.Slave(1).SetDeviceName(std::string(300, 'x'));
  EXPECT_TRUE(Upload(1, 0x1008, 0, 9).empty());
  EXPECT_EQ(St().LastSdoFailure(), ecat::SdoFailure::TooSmall);
  EXPECT_EQ(St().LastFailureText(), "object 0x1008:00 of slave 1 holds 300 bytes, more than the room given for it");
  // The slave had begun a transfer in segments: it is aborted, not left
  // open (the slave takes the abort a frame later).
  for (int i = 0; i < 3; ++i) m->IsLinkAlive();
  EXPECT_EQ(seg.Slave(1).abortsReceived.load(), 1);
  EXPECT_EQ(seg.Slave(1).lastAbortReceived.load(), 0x05040005u);
  EXPECT_FALSE(seg.Slave(1).SegmentedTransferOpen());
  EXPECT_EQ(Upload(1, 0x1008, 0).size(), 300u);
  seg.Slave(1).noSegments = true;
  EXPECT_TRUE(Upload(1, 0x1008, 0).empty());
  EXPECT_EQ(St().LastFailureText(), "slave 1 aborted the transfer of object 0x1008:00: object too large: SDO abort "
                                    "code 0x06010005 (object length exceeds mailbox size)");
  std::vector<uint8_t> big(300, 1);
  EXPECT_EQ(St().SDOwrite(1, 0x1F50, 1, false, 300, big.data(), 700000), 0);
  EXPECT_TRUE(Contains(St().LastFailureText(), "object too large")) << St().LastFailureText();
  // What fits one message still goes.
  EXPECT_EQ(St().SDOwrite(1, 0x1F50, 1, false, 100, big.data(), 700000), 1);
}

// The three ways a slave stops answering, each with its own text, each
// found out long before the reply time-out.
TEST_F(SlaveCasesTest, InitVanishedAndCutCableAreToldApart) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<void()> undo;
    uint8_t station;
    ecat::SdoFailure failure;
    std::string text;
    long withinMs;
  };
  const std::vector<Case> cases = {
      {"slave back in INIT", [&] { seg.Slave(2).FallToInit(); },
       [&] { ASSERT_TRUE(St().RequestState(2, ecat::EC_STATE_PRE_OP)); }, 2, ecat::SdoFailure::InInit,
       "register 0x0200 of station 2: slave 2 is in INIT: its mailbox is not available", 250},
      {"slave back in INIT with its AL status code",
       [&] {
         seg.Slave(2).initCode = 0x001B;
         seg.Slave(2).FallToInit();
       },
       [&] { ASSERT_TRUE(St().RequestState(2, ecat::EC_STATE_PRE_OP)); }, 2, ecat::SdoFailure::InInit,
       "register 0x0200 of station 2: slave 2 is in INIT: its mailbox is not available; AL status code 0x001B "
       "(sync manager watchdog)",
       250},
      {"slave vanished", [&] { seg.Slave(2).dropped = true; }, [&] { seg.Slave(2).dropped = false; }, 2,
       ecat::SdoFailure::NotPresent,
       "register 0x0200 of station 2: slave 2 is not present: the frame's working counter does not count it", 150},
      {"cable cut", [&] { seg.unplugged = true; }, [&] { seg.unplugged = false; }, 1, ecat::SdoFailure::NoFrames,
       "register 0x0200 of station 1: no frames are returning from the segment", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    int v = 55;
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(m->ReadRegister16(c.station, 0x0200, v, 1));
    EXPECT_LT(Ms(t0), c.withinMs);
    EXPECT_EQ(St().LastSdoFailure(), c.failure);
    EXPECT_EQ(m->GetLastErrorText(), c.text);
    EXPECT_EQ(m->LastFailureLostLink(), c.failure != ecat::SdoFailure::InInit ? 1 : 0);
    EXPECT_EQ(v, 55);
    c.undo();
    EXPECT_TRUE(m->ReadRegister16(c.station, 0x0200, v, 1)) << m->GetLastErrorText();
    EXPECT_EQ(v, 2100 + c.station);
  }
  // A segment found silent: the next transfers give up at once, until a
  // frame comes back.
  seg.unplugged = true;
  int v = 0;
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 10));
  EXPECT_LT(Ms(t0), 400);
  EXPECT_EQ(St().LastSdoFailure(), ecat::SdoFailure::NoFrames);
  seg.unplugged = false;
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 3)) << m->GetLastErrorText();
  // A slave that falls back to INIT on its own after a number of requests.
  seg.Slave(1).initAfter = 2;
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_EQ(St().LastSdoFailure(), ecat::SdoFailure::InInit);
  EXPECT_EQ(seg.Slave(1).AlStatus(), ecat::EC_STATE_INIT);
}

// A slave that answers but does not finish its transfer (segments that
// carry nothing, a toggle bit that never changes, or falling silent in the
// middle) ends each read at its deadline at the latest, with its reason and
// an abort to the slave where its mailbox takes one; the other slave's
// reads go on meanwhile, never waiting longer than that deadline.
TEST_F(SlaveCasesTest, UnfinishedTransferEndsByItsDeadlineWhileTheOtherSlaveReads) {
  struct Case {
    const char* what;
    std::function<void(ecsim::SimSlave&)> make;
    std::string why;
    uint32_t abort;  // sent to the slave (0: its mailbox takes none)
  };
  const std::vector<Case> cases = {
      {"empty segments", [](ecsim::SimSlave& s) { s.emptySegments = true; },
       "a segment carried nothing and was not the last", 0x08000000},
      {"stuck toggle", [](ecsim::SimSlave& s) { s.stuckToggle = true; }, "its toggle bit did not change", 0x05030000},
      {"silent after the first segment",
       [](ecsim::SimSlave& s) {
         s.stuckToggle = true;  // the data in segments
         s.hangAfter = 2;       // hung once the first segment is read
       },
       "it was still going at its deadline of 700 ms", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ecsim::SimSlave& hostile = seg.Slave(1);
    const int aborts = hostile.abortsReceived;
    c.make(hostile);
    std::atomic<bool> reading{true};
    std::atomic<long> longestMs{0};
    std::atomic<int> otherReads{0}, otherFailures{0};
    std::thread other([&] {
      while (reading) {
        int v = 0;
        const auto t0 = steady_clock::now();
        if (m->ReadRegister16(2, 0x0200, v, 1) && v == 2102) ++otherReads;
        else ++otherFailures;
        longestMs = std::max(longestMs.load(), Ms(t0));
      }
    });
    std::this_thread::sleep_for(milliseconds(20));
    int v = 55;
    const auto t0 = steady_clock::now();
    EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 10));
    const long took = Ms(t0);
    std::this_thread::sleep_for(milliseconds(50));
    reading = false;
    other.join();
    EXPECT_LE(took, 750) << "10 tries end with the first unfinished transfer, within its 700 ms";
    EXPECT_EQ(v, 55);
    std::string text = "register 0x0200 of station 1: the slave does not finish the transfer: slave 1, object "
                       "0x2002:01, " + c.why;
    if (c.abort != 0) text += "; SDO abort 0x" + [&] {
      char b[16];
      std::snprintf(b, sizeof b, "%08X", c.abort);
      return std::string(b);
    }() + " sent to the slave";
    EXPECT_EQ(m->GetLastErrorText(), text);
    EXPECT_EQ(hostile.abortsReceived - aborts, c.abort != 0 ? 1 : 0);
    if (c.abort != 0) {
      EXPECT_EQ(hostile.lastAbortReceived.load(), c.abort);
      EXPECT_FALSE(hostile.SegmentedTransferOpen());
    }
    EXPECT_EQ(otherFailures.load(), 0);
    EXPECT_GT(otherReads.load(), 3);
    EXPECT_LT(longestMs.load(), 800);
    hostile.emptySegments = false;
    hostile.stuckToggle = false;
    hostile.hung = false;
    EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 3)) << m->GetLastErrorText();
    EXPECT_EQ(v, 2101);
  }
}

// A slave switched off and on while the program runs comes back in INIT
// without its station address; the segment counts it again, so the next
// transfer to it (or the slave check) finds it at its place and sets it up
// again, and the transfer goes on, without a rescan.
TEST_F(SlaveCasesTest, PowerCycledSlaveIsSetUpAgainAndAnswers) {
  struct Case {
    const char* what;
    bool slaveCheck;  // found by the slave check before the transfer
  };
  for (const Case c : {Case{"the next transfer", false}, Case{"the slave check", true}}) {
    SCOPED_TRACE(c.what);
    ecsim::SimSlave& s = seg.Slave(1);
    const int cycles = s.powerCycles;
    s.dropped = true;  // off: gone with every slave behind it
    int v = 0;
    EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
    EXPECT_EQ(m->LastFailureLostLink(), 1);
    EXPECT_EQ(m->CheckSlaves(), 0) << "nothing at its place while it is off";
    s.PowerCycle();
    s.dropped = false;
    ASSERT_EQ(s.powerCycles - cycles, 1);
    ASSERT_EQ(s.StationAddress(), 0);
    ASSERT_EQ(s.AlStatus(), ecat::EC_STATE_INIT);
    const auto t0 = steady_clock::now();
    if (c.slaveCheck) EXPECT_EQ(m->CheckSlaves(), 1);
    EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1)) << m->GetLastErrorText();
    EXPECT_EQ(v, 2101);
    EXPECT_LT(Ms(t0), 1000);
    EXPECT_EQ(s.StationAddress(), 0x1001);
    EXPECT_EQ(s.AlStatus(), ecat::EC_STATE_PRE_OP);
    EXPECT_TRUE(m->WriteRegister16(1, 0x2006, 77, 1)) << m->GetLastErrorText();
    EXPECT_EQ(s.Registers().Get16(0x2006), 77);
    EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1)) << m->GetLastErrorText();
    EXPECT_EQ(v, 2102);
    EXPECT_EQ(m->CheckSlaves(), 0);
  }
  // Gone for good (the segment does not count it): nothing is set up.
  seg.Slave(2).dropped = true;
  int v = 0;
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(St().LastSdoFailure(), ecat::SdoFailure::NotPresent);
  EXPECT_EQ(m->CheckSlaves(), 0);
}

// A slave that falls back to INIT by itself (after a request, as at a local
// reset of its application) keeps its station address: the slave check
// acknowledges its AL error, sets up its mailboxes and brings it back to
// PRE-OP, and it answers again without a rescan. One that refuses PRE-OP
// stays in INIT with its reason, and the checks that follow soon after do
// not hold the master for it again.
TEST_F(SlaveCasesTest, SlaveCheckBringsBackASlaveInInitWithItsAddressKept) {
  ecsim::SimSlave& s = seg.Slave(2);
  s.initCode = 0x001B;
  s.initAfter = 1;
  int v = 0;
  EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1)) << m->GetLastErrorText();
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(St().LastSdoFailure(), ecat::SdoFailure::InInit);
  ASSERT_EQ(s.AlStatus(), ecat::EC_STATE_INIT | ecat::EC_STATE_ACK);
  ASSERT_EQ(s.StationAddress(), 0x1002);
  EXPECT_EQ(m->CheckSlaves(), 1);
  EXPECT_EQ(s.AlStatus(), ecat::EC_STATE_PRE_OP);
  EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1)) << m->GetLastErrorText();
  EXPECT_EQ(v, 2102);
  EXPECT_TRUE(m->WriteRegister16(2, 0x2006, 78, 1)) << m->GetLastErrorText();
  EXPECT_EQ(s.Registers().Get16(0x2006), 78);
  EXPECT_EQ(m->CheckSlaves(), 0) << "nothing to bring back";

  // Refusing PRE-OP: left in INIT, its transfers naming why.
  s.refusePreOp = 0x0016;
  s.FallToInit();
  EXPECT_EQ(m->CheckSlaves(), 0);
  EXPECT_EQ(s.AlStatus() & 0x0F, ecat::EC_STATE_INIT);
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(St().LastSdoFailure(), ecat::SdoFailure::InInit);
  const int before = s.sdoRequests;
  const auto t0 = steady_clock::now();
  EXPECT_EQ(m->CheckSlaves(), 0);
  EXPECT_LT(Ms(t0), 100) << "the refusing slave was tried again at once";
  EXPECT_EQ(s.sdoRequests, before);
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1)) << "the other slave answers";
  s.refusePreOp = 0;
  s.initCode = 0;
  ASSERT_TRUE(St().RequestState(2, ecat::EC_STATE_PRE_OP));
}

// The master's reasons in the user's language: the language file's form
// where it has one, the English one without a language.
TEST_F(SlaveCasesTest, ReasonsAreInTheUsersLanguage) {
  struct Case {
    const char* file;  // "" : no language chosen
    std::string init;  // a slave fallen back to INIT with its code
    std::string abort;  // a write the slave refused
  };
  const std::vector<Case> cases = {
      {"Default.ini", "寄存器0x0200（站号2）：从站2处于INIT状态：其邮箱不可用；AL状态码0x001B（同步管理器看门狗超时）",
       "寄存器0x0500（站号1）：从站1中止了对象0x2005:01的传输：SDO中止码0x06090030（超出参数取值范围）"},
      {"chinese_T.ini", "寄存器0x0200（站號2）：從站2處於INIT狀態：其郵箱不可用；AL狀態碼0x001B（同步管理器看門狗超時）",
       "寄存器0x0500（站號1）：從站1中止了對象0x2005:01的傳輸：SDO中止碼0x06090030（超出參數取值範圍）"},
      {"english_US.ini",
       "register 0x0200 of station 2: slave 2 is in INIT: its mailbox is not available; AL status code 0x001B (sync "
       "manager watchdog)",
       "register 0x0500 of station 1: slave 1 aborted the transfer of object 0x2005:01: SDO abort code 0x06090030 "
       "(value range of parameter exceeded)"},
      {"", "register 0x0200 of station 2: slave 2 is in INIT: its mailbox is not available; AL status code 0x001B (sync "
           "manager watchdog)",
       "register 0x0500 of station 1: slave 1 aborted the transfer of object 0x2005:01: SDO abort code 0x06090030 "
       "(value range of parameter exceeded)"},
  };
  seg.Slave(1).SetAbort(0x2005, 1, 0x06090030);
  seg.Slave(1).SetRegister(0x0500, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetLanguageFilePath(*c.file ? ectest::ShippedDevices() + "../" + c.file : std::string());
    seg.Slave(2).initCode = 0x001B;
    seg.Slave(2).FallToInit();
    int v = 0;
    EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
    EXPECT_EQ(m->GetLastErrorText(), c.init);
    EXPECT_FALSE(m->WriteRegister16(1, 0x0500, 1, 1));
    EXPECT_EQ(m->GetLastErrorText(), c.abort);
    ASSERT_TRUE(St().RequestState(2, ecat::EC_STATE_PRE_OP));
  }
  SetLanguageFilePath("");
}

// A code that no table lists is an unknown code in the user's language,
// with the code itself beside it; English only without a language.
TEST(MasterTexts, UnknownCodesAreInTheUsersLanguage) {
  struct Case {
    const char* file;  // "" : no language chosen
    const char* unknown;
    const char* emergency;  // class 0xA000 has no meaning in the standard
    const char* alCode;
  };
  const Case cases[] = {
      {"Default.ini", "未知错误码", "错误码0xA123（未知错误码），错误寄存器0x81", "AL状态码0x00AB（未知错误码）"},
      {"chinese_T.ini", "未知錯誤碼", "錯誤碼0xA123（未知錯誤碼），錯誤寄存器0x81", "AL狀態碼0x00AB（未知錯誤碼）"},
      {"english_US.ini", "unknown code", "error code 0xA123 (unknown code), error register 0x81",
       "AL status code 0x00AB (unknown code)"},
      {"", "unknown code", "error code 0xA123 (unknown code), error register 0x81",
       "AL status code 0x00AB (unknown code)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetLanguageFilePath(*c.file ? ectest::ShippedDevices() + "../" + c.file : std::string());
    EXPECT_EQ(ecat::AbortMeaning(0x12345678), c.unknown);
    EXPECT_EQ(ecat::AlCodeMeaning(0x00AB), c.unknown);
    EXPECT_EQ(ecat::MailboxErrorMeaning(0x0099), c.unknown);
    EXPECT_EQ(ecat::EmergencyDescription(0xA123, 0x81), c.emergency);
    EXPECT_EQ(ecat::AlCodeDescription(0x00AB), c.alCode);
    // A listed code keeps its own meaning.
    EXPECT_NE(ecat::AbortMeaning(0x06020000), c.unknown);
  }
  SetLanguageFilePath("");
}

// Every text of the master, and the meaning of every code it names, is in
// the three language files.
TEST(MasterTexts, EveryKeyIsInTheThreeLanguages) {
  std::vector<std::string> keys;
  for (int n = 1; n <= 41; ++n) keys.push_back("IDS_EcatMaster_" + std::to_string(n));
  char b[48];
  for (uint32_t code : ecat::ListedAbortCodes()) {
    std::snprintf(b, sizeof b, "IDS_EcatAbort_%08X", code);
    keys.push_back(b);
  }
  for (uint16_t code : ecat::ListedAlStatusCodes()) {
    std::snprintf(b, sizeof b, "IDS_EcatAlCode_%04X", code);
    keys.push_back(b);
  }
  for (uint16_t code : ecat::ListedMailboxErrors()) {
    std::snprintf(b, sizeof b, "IDS_EcatMbxError_%04X", code);
    keys.push_back(b);
  }
  for (uint16_t cls : {0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000, 0x8000, 0x9000, 0xF000, 0xFF00}) {
    std::snprintf(b, sizeof b, "IDS_EcatEmergency_%04X", cls);
    keys.push_back(b);
  }
  ASSERT_GT(keys.size(), 130u);
  for (const char* file : {"Default.ini", "chinese_T.ini", "english_US.ini"}) {
    SetLanguageFilePath(ectest::ShippedDevices() + "../" + file);
    for (const std::string& key : keys) EXPECT_NE(GetLangString(key), kLangNotFound) << file << " lacks " << key;
  }
  SetLanguageFilePath("");
}

// State changes through INIT, SAFE-OP and OP and back on a segment losing
// 5 % of the frames each way, with a register and a segmented object
// written and read back after each.
TEST_F(SlaveCasesTest, StateChangesUnderLossGiveNoWrongValueAndNoFalseFailure) {
  seg.lossBeforePercent = 5;
  seg.lossAfterPercent = 5;
  const uint16_t path[] = {ecat::EC_STATE_SAFE_OP, ecat::EC_STATE_OP,     ecat::EC_STATE_SAFE_OP,
                           ecat::EC_STATE_PRE_OP,  ecat::EC_STATE_INIT,   ecat::EC_STATE_PRE_OP,
                           ecat::EC_STATE_SAFE_OP, ecat::EC_STATE_INIT,   ecat::EC_STATE_PRE_OP};
  int failures = 0, wrong = 0, transfers = 0;
  std::string first;
  for (int round = 0; round < 12; ++round) {
    for (uint16_t state : path) {
      if (!St().RequestState(0, state)) {
        ++failures;
        if (first.empty()) first = St().Slave(1).stateError + St().Slave(2).stateError;
        continue;
      }
      for (uint8_t station = 1; station <= 2; ++station) {
        int v = -1;
        const auto value = static_cast<uint16_t>(round * 100 + state * 10 + station);
        if (state == ecat::EC_STATE_INIT) {
          // No mailbox in INIT: said at once, and nothing written.
          if (m->WriteRegister16(station, 0x2006, 1, 1) || St().LastSdoFailure() != ecat::SdoFailure::InInit) ++wrong;
          continue;
        }
        transfers += 2;
        if (!m->WriteRegister16(station, 0x2006, value, 1) || !m->ReadRegister16(station, 0x2006, v, 1)) {
          ++failures;
          if (first.empty()) first = m->GetLastErrorText();
        } else if (v != value || seg.Slave(station).Registers().Get16(0x2006) != value) {
          ++wrong;
        }
        // An object in segments both ways.
        std::vector<uint8_t> data(300);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(value + i);
        transfers += 2;
        if (St().SDOwrite(station, 0x1F50, 1, false, 300, data.data(), 700000) <= 0) {
          ++failures;
          if (first.empty()) first = St().LastFailureText();
        } else if (Upload(station, 0x1F50, 1) != data || seg.Slave(station).ProgramData() != data) {
          ++wrong;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0) << first;
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(transfers, 600);
  EXPECT_GT(seg.framesLostBefore + seg.framesLostAfter, 100);
}

}  // namespace
