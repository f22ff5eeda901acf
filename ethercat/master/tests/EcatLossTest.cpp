// The master against simulated slaves that keep the slave controller's
// mailbox rules, on a segment that loses frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "EcRawSocketHelper.h"
#include "EcatSegmentFixture.h"
#include "EtherCATAdapters.h"

using namespace std::chrono;
using ecat::CECATMaster;

namespace {

class LossTest : public ectest::SegmentFixture {
 protected:
  void Lose(double percentEachWay) {
    seg.lossBeforePercent = percentEachWay;
    seg.lossAfterPercent = percentEachWay;
  }
  long Lost() const { return seg.framesLostBefore + seg.framesLostAfter; }
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every open under 5 % loss sets up every slave: none is left in INIT,
// none is taken for a slave without mailbox or version.
TEST_F(LossTest, OpenSetsUpEverySlaveWhenFramesGetLost) {
  StartSegment(3);
  Lose(5);
  // And in the middle of the segment: the first slave did its part, the
  // others nothing.
  seg.Slave(2).lossBeforePercent = 2;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    CECATMaster m(net.master);
    ASSERT_TRUE(m.OpenNetwork()) << m.GetLastErrorText();
    ASSERT_EQ(m.GetSlaveCount(), 3);
    std::vector<std::pair<int, int>> list;
    std::vector<std::string> errors;
    ASSERT_TRUE(m.ScanSlaves(list, &errors));
    for (int i = 1; i <= 3; ++i) {
      const ecat::EcSlave& s = m.Stack().Slave(i);
      EXPECT_EQ(s.openError, "") << i;
      EXPECT_EQ(s.state, ecat::EC_STATE_PRE_OP) << i;
      EXPECT_EQ(s.serial, static_cast<uint32_t>(i));
      EXPECT_EQ(s.mbxInLen, ecsim::kMbxSize) << i;
      EXPECT_EQ(list[static_cast<size_t>(i - 1)].second, 2100 + i) << errors[static_cast<size_t>(i - 1)];
    }
  }
  EXPECT_GT(Lost(), 50);
  EXPECT_GT(seg.framesLostAtSlaves, 5);
}

TEST_F(LossTest, BusyEepromAndMissingAcknowledgeAreWaitedOut) {
  StartSegment(2);
  for (int i = 1; i <= 2; ++i) {
    seg.Slave(i).eepromBusyReads = 4;
    seg.Slave(i).eepromNack = 2;  // the first two commands of each slave
  }
  auto m = OpenMaster();
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(m->Stack().Slave(i).openError, "");
    EXPECT_EQ(m->Stack().Slave(i).vendorId, 0x00000A17u);
    EXPECT_EQ(m->Stack().Slave(i).serial, static_cast<uint32_t>(i));
    EXPECT_EQ(seg.Slave(i).eepromNack, 0);
  }
  int v = 0;
  EXPECT_TRUE(m->ReadRegister16(2, 0x0200, v, 1));
  // An EEPROM that never acknowledges fails that slave's set-up, said so.
  seg.Slave(2).eepromNack = 1000;
  ASSERT_TRUE(m->Reconnect());
  EXPECT_EQ(m->Stack().Slave(2).openError, "slave 2: its information area (word 0x0008) could not be read");
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 1));
  EXPECT_EQ(m->GetLastErrorText(),
            "register 0x0200 of station 2: slave 2: its information area (word 0x0008) could not be read");
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
}

TEST_F(LossTest, RefusedPreOpFailsThatSlaveWithItsAlStatusCode) {
  StartSegment(3);
  seg.Slave(2).refusePreOp = 0x001D;
  auto m = OpenMaster();
  ASSERT_EQ(m->IsPortOpen(), 1);
  const std::string why =
      "slave 2 refused PRE-OP and stays in INIT: AL status code 0x001D (invalid output configuration)";
  EXPECT_EQ(m->Stack().Slave(2).openError, why);
  int v = 0;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(2, 0x0200, v, 10));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 50);
  EXPECT_EQ(m->GetLastErrorText(), "register 0x0200 of station 2: " + why);
  EXPECT_EQ(seg.Slave(2).sdoRequests, 0);
  std::vector<std::pair<int, int>> list;
  std::vector<std::string> errors;
  ASSERT_TRUE(m->ScanSlaves(list, &errors));
  std::vector<std::pair<int, int>> want{{1, 2101}, {2, -1}, {3, 2103}};
  EXPECT_EQ(list, want);
  EXPECT_EQ(errors, (std::vector<std::string>{"", "register 0x0200 of station 2: " + why, ""}));
  // Every slave refusing: the open fails and says why.
  seg.Slave(1).refusePreOp = 0x0011;
  seg.Slave(3).refusePreOp = 0x0011;
  CECATMaster none(net.master);
  EXPECT_FALSE(none.OpenNetwork());
  EXPECT_EQ(none.GetLastErrorText(),
            "slave 1 refused PRE-OP and stays in INIT: AL status code 0x0011 (invalid requested state change)");
}

// 10,000 SDO transfers with 2 % of the frames lost before and 2 % after the
// slaves: every write is confirmed and every read-back right.
TEST_F(LossTest, TenThousandSdosWithLossGiveNoWrongResultAndNoFalseFailure) {
  StartSegment(3);
  auto m = OpenMaster();
  Lose(2);
  int failures = 0, wrong = 0;
  std::string firstFailure;
  for (int i = 0; i < 2500; ++i) {
    const uint8_t station = static_cast<uint8_t>(1 + i % 3);
    const auto v16 = static_cast<uint16_t>(i * 7 + station);
    const int32_t v32 = i * 100003 - 7;
    int back16 = -1, back32 = 0;
    bool ok = m->WriteRegister16(station, 0x3107, v16, 1) && m->ReadRegister16(station, 0x3107, back16, 1) &&
              m->WriteRegister32(station, 0x0105, v32, 0, 1) && m->ReadRegister32(station, 0x0105, back32, 0, 1);
    if (!ok) {
      ++failures;
      if (firstFailure.empty()) firstFailure = m->GetLastErrorText();
      continue;
    }
    if (back16 != v16 || back32 != v32 || seg.Slave(station).Registers().Get16(0x3107) != v16) ++wrong;
  }
  EXPECT_EQ(failures, 0) << firstFailure;
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(Lost(), 400);
  int repeats = 0, refused = 0;
  for (int i = 1; i <= 3; ++i) {
    repeats += seg.Slave(i).repeatRequests;
    refused += seg.Slave(i).refusedMailboxAccesses + seg.Slave(i).duplicatesDiscarded;
  }
  EXPECT_GT(repeats, 0) << "no lost mailbox reply was asked for again";
  EXPECT_GT(refused, 0) << "no resent mailbox access was seen";
}

// Late answers (one frame in fifty held back 3 ms, and the answers behind
// it) with emergency messages in the mailbox: a resent mailbox read never
// takes the message after the one it was sent for.
TEST_F(LossTest, LateFramesWithEmergenciesGiveNoWrongResultAndNoFalseFailure) {
  StartSegment(2);
  auto m = OpenMaster();
  seg.latePercent = 2;
  seg.lateUs = 3000;
  seg.lossBeforePercent = 1;
  seg.lossAfterPercent = 1;
  for (int i = 1; i <= 2; ++i) seg.Slave(i).emergencies = 1000000;
  int failures = 0, wrong = 0;
  std::string firstFailure;
  for (int i = 0; i < 600; ++i) {
    const uint8_t station = static_cast<uint8_t>(1 + i % 2);
    const auto value = static_cast<uint16_t>(i * 13 + station);
    int back = -1;
    if (!m->WriteRegister16(station, 0x3107, value, 1) || !m->ReadRegister16(station, 0x3107, back, 1)) {
      ++failures;
      if (firstFailure.empty()) firstFailure = m->GetLastErrorText();
      continue;
    }
    if (back != value) ++wrong;
  }
  EXPECT_EQ(failures, 0) << firstFailure;
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(seg.framesLate, 20);
  EXPECT_NE(m->Stack().Slave(1).lastEmergency, 0);
}

TEST_F(LossTest, EmergencyMessagesAreSkippedAndMailboxErrorsNamed) {
  StartSegment(1);
  auto m = OpenMaster();
  ecsim::SimSlave& s = seg.Slave(1);
  s.emergencies = 2;
  s.emergencyCode = 0x8130;
  int v = 0;
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_EQ(v, 2101);
  EXPECT_TRUE(m->WriteRegister16(1, 0x3107, 5, 1));
  EXPECT_EQ(m->Stack().Slave(1).lastEmergency, 0x8130);
  EXPECT_EQ(s.Registers().Get16(0x3107), 5);
  s.mailboxErrors = 1;
  v = 77;
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_EQ(v, 77);
  EXPECT_EQ(m->Stack().LastSdoFailure(), ecat::SdoFailure::MailboxError);
  EXPECT_EQ(m->Stack().LastMailboxError(), 0x0007);
  // The slave's last emergency is named with each of its failures.
  const std::string emergency = "; its last emergency: error code 0x8130 (monitoring), error register 0x01";
  EXPECT_EQ(m->GetLastErrorText(), "register 0x0200 of station 1: slave 1 refused the request with mailbox error "
                                   "0x0007 (mailbox protocol cannot be processed: no more memory)" + emergency);
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  // An abort names its code and meaning; a silent mailbox its time-out.
  s.SetAbort(0x2031, 8, 0x06010002);
  EXPECT_FALSE(m->WriteRegister16(1, 0x3107, 1, 1));
  EXPECT_EQ(m->GetLastErrorText(), "register 0x3107 of station 1: slave 1 aborted the transfer of object 0x2031:08: "
                                   "SDO abort code 0x06010002 (attempt to write a read-only object)" + emergency);
  s.silentMailbox = 1;
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_EQ(m->GetLastErrorText(),
            "register 0x0200 of station 1: slave 1 did not answer object 0x2002:01 within 700 ms" + emergency);
  EXPECT_FALSE(m->ReadRegister16(9, 0x0200, v, 1));
  EXPECT_EQ(m->GetLastErrorText(), "station 9 is not on the segment (1 slave(s) found)");
}

// The simulated slave keeps the controller's rules, seen datagram by datagram.
TEST_F(LossTest, SimulatedSlaveKeepsTheMailboxRules) {
  StartSegment(1);
  auto m = OpenMaster();
  ecat::EcStack& st = m->Stack();
  ecsim::SimSlave& s = seg.Slave(1);
  const uint16_t adr = 0x1001;
  std::vector<uint8_t> buf(ecsim::kMbxSize, 0);
  // An empty send mailbox cannot be read.
  EXPECT_EQ(st.FPRD(adr, ecsim::kMbxTxStart, buf.data(), buf.size()), 0);
  EXPECT_EQ(s.refusedMailboxAccesses, 1);
  // A full receive mailbox takes no second message.
  s.mailboxDelayFrames = 1000;
  std::vector<uint8_t> req(ecsim::kMbxSize, 0);
  ecat::PutLE16(&req[0], 10);
  req[5] = 0x03 | (6 << 4);
  ecat::PutLE16(&req[6], 2 << 12);
  req[8] = 0x40;
  ecat::PutLE16(&req[9], 0x2002);
  req[11] = 1;
  EXPECT_EQ(st.FPWR(adr, ecsim::kMbxRxStart, req.data(), req.size()), 1);
  uint8_t sm = 0;
  ASSERT_EQ(st.FPRD(adr, ecat::REG_SM0STAT, &sm, 1), 1);
  EXPECT_EQ(sm & 0x08, 0x08);
  EXPECT_EQ(st.FPWR(adr, ecsim::kMbxRxStart, req.data(), req.size()), 0);
  EXPECT_EQ(s.refusedMailboxAccesses, 2);
  // In INIT the mailboxes are off: their areas are plain memory, written
  // and counted with no service behind them, and the master knows it.
  ASSERT_TRUE(st.RequestState(1, ecat::EC_STATE_INIT));
  s.mailboxDelayFrames = 0;
  EXPECT_EQ(st.FPWR(adr, ecsim::kMbxRxStart, req.data(), req.size()), 1);
  ASSERT_EQ(st.FPRD(adr, ecat::REG_SM0STAT, &sm, 1), 1);
  EXPECT_EQ(sm & 0x08, 0);
  int v = 5;
  auto t0 = steady_clock::now();
  EXPECT_FALSE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 50);
  EXPECT_EQ(st.LastSdoFailure(), ecat::SdoFailure::InInit);
  EXPECT_EQ(s.sdoRequests, 0);
  EXPECT_EQ(v, 5);
  ASSERT_TRUE(st.RequestState(1, ecat::EC_STATE_PRE_OP));
  // A resent copy of a request (same counter) is taken once.
  EXPECT_EQ(st.FPWR(adr, ecsim::kMbxRxStart, req.data(), req.size()), 1);
  ASSERT_EQ(st.FPRD(adr, ecat::REG_SM0STAT, &sm, 1), 1);
  EXPECT_EQ(st.FPWR(adr, ecsim::kMbxRxStart, req.data(), req.size()), 1);
  ASSERT_EQ(st.FPRD(adr, ecat::REG_SM0STAT, &sm, 1), 1);
  EXPECT_EQ(s.sdoRequests, 1);
  EXPECT_EQ(s.duplicatesDiscarded, 1);
  // Its reply, read once, comes back on a repeat request with its counter.
  ASSERT_EQ(st.FPRD(adr, ecsim::kMbxTxStart, buf.data(), buf.size()), 1);
  const std::vector<uint8_t> first = buf;
  EXPECT_EQ(st.FPRD(adr, ecsim::kMbxTxStart, buf.data(), buf.size()), 0);
  uint8_t act = 0, pdi = 0;
  ASSERT_EQ(st.FPRD(adr, ecat::REG_SM1ACT, &act, 1), 1);
  act ^= 0x02;
  ASSERT_EQ(st.FPWR(adr, ecat::REG_SM1ACT, &act, 1), 1);
  ASSERT_EQ(st.FPRD(adr, ecat::REG_SM1PDICTL, &pdi, 1), 1);
  EXPECT_EQ(pdi & 0x02, act & 0x02);
  ASSERT_EQ(st.FPRD(adr, ecsim::kMbxTxStart, buf.data(), buf.size()), 1);
  EXPECT_EQ(buf, first);
  EXPECT_EQ(s.repeatRequests, 1);
  // The master goes on with the next transfer.
  EXPECT_TRUE(m->ReadRegister16(1, 0x0200, v, 1));
  EXPECT_EQ(v, 2101);
}

// Only Ethernet adapters are offered: never the capture layer's other
// devices, so no scan sends EtherCAT broadcasts there.
TEST_F(LossTest, OnlyEthernetAdaptersAreListed) {
  StartSegment(1);
  std::vector<std::string> all;
  ecat::ListAdapterDescriptions(all);
  EXPECT_NE(std::find(all.begin(), all.end(), net.master), all.end());
  for (const auto& a : ecat::FindAdapters()) {
    EXPECT_TRUE(ecat::IsEthernetAdapter(a.name)) << a.name;
    for (const char* other : {"any", "lo", "nflog", "nfqueue", "dbus-system", "dbus-session", "bluetooth-monitor"})
      EXPECT_NE(a.name, other);
  }
}

TEST(Adapters, EthernetIsTheLinkTypeOfTheSystemAdapter) {
  std::string sys = ectest::MakeTempDir();
  for (auto [name, type] : {std::pair{"eth0", "1\n"}, {"lo", "772\n"}, {"wwan0", "65534\n"}, {"can0", "280\n"}}) {
    ectest::RunCommand("mkdir -p " + sys + "/" + name);
    std::ofstream(sys + "/" + name + "/type") << type;
  }
  EXPECT_TRUE(ecat::IsEthernetAdapter("eth0", sys));
  for (const char* name : {"lo", "wwan0", "can0", "any", "nflog", "", "..", "eth0/../eth0"})
    EXPECT_FALSE(ecat::IsEthernetAdapter(name, sys)) << name;
  ectest::RunCommand("rm -rf " + sys);
}

// Without raw-socket rights, and with the build's raw-socket helper not
// given its right, the open fails and says what to do.
TEST_F(LossTest, WithoutCaptureRightsTheOpenSaysWhy) {
  const std::string helper = ecat::RawSocketHelperPath();
  if (!ectest::RunCommand("getcap " + helper).empty()) GTEST_SKIP() << helper << " holds the raw-socket right";
  StartSegment(1);
  seg.Stop();  // no thread of ours while the child runs
  const std::string text = ectest::RunInChildAs(65534, [&] {
    CECATMaster m(net.master);
    return m.OpenNetwork() ? std::string("opened") : m.GetLastErrorText();
  });
  EXPECT_EQ(text, "no permission to capture on " + net.master + ": the raw-socket helper " + helper +
                      " has no CAP_NET_RAW (bash scripts/grant-quillfen " + helper + ")");
}

}  // namespace
