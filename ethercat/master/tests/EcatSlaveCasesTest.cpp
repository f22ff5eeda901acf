// What real slaves do and the master must cope with, played by the simulated
// segment: counters that restart in INIT, refused state changes, emergencies
// sent at any time, objects larger than one mailbox message, and the three
// ways a slave stops answering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "EcatSegmentFixture.h"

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
