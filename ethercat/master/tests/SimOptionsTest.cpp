// The command line of the simulated segment program: every knob reaches
// its slaves, and a bad command line is refused with its reason.
#include <gtest/gtest.h>

#include <fstream>

#include "EcTestSupport.h"
#include "SimOptions.h"

using ecsim::SimOptions;

namespace {

TEST(SimCommandLine, EveryKnobReachesItsSlaves) {
  SimOptions o;
  std::string err;
  ASSERT_TRUE(ecsim::ParseSimOptions(
      {"--netns", "ns1", "--if", "ecs0", "--slaves", "3", "--version", "2105", "--seed", "7", "--loss-before", "1.5",
       "--loss-after", "2", "--late", "0.5", "--late-us", "8000", "--emergencies", "4", "--emergency-code", "0x8130", "--at", "2", "--no-mailbox",
       "--at", "3", "--silent-mailbox", "-1", "--mailbox-errors", "2", "--mailbox-error-detail", "0x0004",
       "--refuse-preop", "0x001D", "--eeprom-busy", "3", "--eeprom-nack", "2", "--mailbox-delay", "4", "--wrong-wkc",
       "--normal-upload", "--dropped", "--slave-loss-before", "3", "--slave-loss-after", "4.5", "--abort",
       "0x2002:1:0x06020000", "--refuse-safeop", "0x001E", "--refuse-op", "0x001B", "--refuse-boot", "0x0013",
       "--lone-emergencies", "5", "--no-segments", "--init-after", "9", "--init-code", "0x001B", "--hung",
       "--hang-after", "250", "--hang-after-requests", "6", "--power-cycle-after", "400", "--power-off-ms", "120", "--empty-segments",
       "--stuck-toggle", "--at", "0"},
      o, err))
      << err;
  EXPECT_EQ(o.netns, "ns1");
  EXPECT_EQ(o.ifname, "ecs0");
  ecsim::SimSegment seg;
  ASSERT_TRUE(ecsim::BuildSegment(o, seg, err)) << err;
  ASSERT_EQ(seg.Count(), 3);
  EXPECT_EQ(seg.seed, 7u);
  EXPECT_DOUBLE_EQ(seg.lossBeforePercent.load(), 1.5);
  EXPECT_DOUBLE_EQ(seg.lossAfterPercent.load(), 2.0);
  EXPECT_DOUBLE_EQ(seg.latePercent.load(), 0.5);
  EXPECT_EQ(seg.lateUs.load(), 8000);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    ecsim::SimSlave& s = seg.Slave(i);
    EXPECT_EQ(s.Registers().Get16(0x0200), 2105);
    EXPECT_EQ(s.emergencies.load(), 4);
    EXPECT_EQ(s.emergencyCode.load(), 0x8130);
    EXPECT_EQ(s.HasMailbox(), i != 2);
    const bool third = i == 3;
    EXPECT_EQ(s.silentMailbox.load(), third ? -1 : 0);
    EXPECT_EQ(s.mailboxErrors.load(), third ? 2 : 0);
    EXPECT_EQ(s.mailboxErrorDetail.load(), third ? 0x0004 : ecsim::kMbxErrNoMemory);
    EXPECT_EQ(s.refusePreOp.load(), third ? 0x001D : 0);
    EXPECT_EQ(s.eepromBusyReads.load(), third ? 3 : 1);
    EXPECT_EQ(s.eepromNack.load(), third ? 2 : 0);
    EXPECT_EQ(s.mailboxDelayFrames.load(), third ? 4 : 1);
    EXPECT_EQ(s.wrongWkc.load(), third);
    EXPECT_EQ(s.normalUpload.load(), third);
    EXPECT_EQ(s.dropped.load(), third);
    EXPECT_EQ(s.lossBeforePercent.load(), third ? 3.0 : 0.0);
    EXPECT_EQ(s.lossAfterPercent.load(), third ? 4.5 : 0.0);
    EXPECT_EQ(s.refuseSafeOp.load(), third ? 0x001E : 0);
    EXPECT_EQ(s.refuseOp.load(), third ? 0x001B : 0);
    EXPECT_EQ(s.refuseBoot.load(), third ? 0x0013 : 0);
    EXPECT_EQ(s.loneEmergencies.load(), third ? 5 : 0);
    EXPECT_EQ(s.noSegments.load(), third);
    EXPECT_EQ(s.initAfter.load(), third ? 9 : 0);
    EXPECT_EQ(s.initCode.load(), third ? 0x001B : 0);
    EXPECT_EQ(s.hung.load(), third);
    EXPECT_EQ(s.hangAfterMs.load(), third ? 250 : -1);
    EXPECT_EQ(s.hangAfter.load(), third ? 6 : 0);
    EXPECT_EQ(s.powerCycleAfterMs.load(), third ? 400 : -1);
    EXPECT_EQ(s.powerOffMs.load(), third ? 120 : 300);
    EXPECT_EQ(s.emptySegments.load(), third);
    EXPECT_EQ(s.stuckToggle.load(), third);
  }
  // "--loss" sets both directions.
  ASSERT_TRUE(ecsim::ParseSimOptions({"--if", "x", "--loss", "2"}, o, err)) << err;
  EXPECT_EQ(o.lossBefore, 2.0);
  EXPECT_EQ(o.lossAfter, 2.0);
}

TEST(SimCommandLine, TheSlavesPlayTheOscilloscopeWithItsKnobs) {
  SimOptions o;
  std::string err;
  ASSERT_TRUE(ecsim::ParseSimOptions({"--if", "x", "--slaves", "2", "--scope-speed", "0", "--scope-points", "1024"}, o, err))
      << err;
  EXPECT_EQ(o.scope.points, 1024);
  EXPECT_EQ(o.scope.speed, 0.0);
  EXPECT_EQ(o.scope.moveCommandCode, 130) << "the positioning template records the move";
  ecsim::SimSegment seg;
  ASSERT_TRUE(ecsim::BuildSegment(o, seg, err)) << err;
  for (int i = 1; i <= 2; ++i) {
    sim::RegisterMap& r = seg.Slave(i).Registers();
    EXPECT_EQ(r.Get16(0x303C) & 0x0004, 0x0004) << "the scope may arm";
    ASSERT_EQ(r.WriteWords(0x3114, {1}, 0x06), 0);
    std::vector<uint16_t> state;
    ASSERT_EQ(r.ReadWords(0x3115, 1, state, 0x03), 0);
    EXPECT_EQ(state, std::vector<uint16_t>{2}) << "a capture completes at once";
  }
  EXPECT_FALSE(ecsim::ParseSimOptions({"--if", "x", "--scope-speed", "-1"}, o, err));
  EXPECT_NE(err.find("--scope-speed"), std::string::npos) << err;
}

TEST(SimCommandLine, BadCommandLinesAreRefusedWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"--if", "x", "--slaves"}, "option --slaves needs a value"},
      {{"--if"}, "option --if needs a value"},
      {{"--if", "x", "--loss"}, "option --loss needs a value"},
      {{"--if", "x", "--frobnicate", "1"}, "unknown option --frobnicate"},
      {{"--if", "x", "--slaves", "two"}, "bad value for --slaves: two"},
      {{"--if", "x", "--slaves", "0"}, "bad value for --slaves: 0"},
      {{"--if", "x", "--loss", "101"}, "bad value for --loss: 101"},
      {{"--if", "x", "--loss-after", "-1"}, "bad value for --loss-after: -1"},
      {{"--if", "x", "--late-us", "soon"}, "bad value for --late-us: soon"},
      {{"--if", "x", "--abort", "0x2002:1"}, "bad value for --abort: 0x2002:1"},
      {{"--if", "x", "--eeprom-nack", "3x"}, "bad value for --eeprom-nack: 3x"},
      {{"--slaves", "2"}, "the adapter is missing (--if IFNAME)"},
      {{"--if", "x", "--tune-stage-ms", "soon"}, "bad number for --tune-stage-ms"},
      {{"--if", "x", "--homing-ms"}, "missing value for --homing-ms"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    std::string err;
    EXPECT_FALSE(ecsim::ParseSimOptions(c.args, o, err)) << c.reason;
    EXPECT_EQ(err, c.reason);
  }
  SimOptions o;
  std::string err;
  ASSERT_TRUE(ecsim::ParseSimOptions({"--if", "x", "--slaves", "2", "--at", "3", "--wrong-wkc"}, o, err));
  ecsim::SimSegment seg;
  EXPECT_FALSE(ecsim::BuildSegment(o, seg, err));
  EXPECT_EQ(err, "slave 3 is not on the segment of 2");
}

// A segment of two models: after "--at K" the version word and the
// database are slave K's own.
TEST(SimCommandLine, SlavesOfTwoModels) {
  const std::string devices = ectest::ShippedDevices();
  if (!std::ifstream(devices + "ECAT_310.5.mdb")) GTEST_SKIP() << "the shipped databases are not built";
  SimOptions o;
  std::string err;
  ASSERT_TRUE(ecsim::ParseSimOptions({"--if", "x", "--slaves", "3", "--version", "2105", "--db",
                                      devices + "ECAT_210.5.mdb", "--at", "2", "--version", "3107", "--db",
                                      devices + "ECAT_310.5.mdb"},
                                     o, err))
      << err;
  ecsim::SimSegment seg;
  ASSERT_TRUE(ecsim::BuildSegment(o, seg, err)) << err;
  EXPECT_EQ(seg.Slave(1).Registers().Get16(0x0200), 2105);
  EXPECT_EQ(seg.Slave(2).Registers().Get16(0x0200), 3107);
  EXPECT_EQ(seg.Slave(3).Registers().Get16(0x0200), 2105);
  EXPECT_EQ(seg.Slave(1).Registers().Get32(0x0105), 131072u);
  EXPECT_EQ(seg.Slave(2).Registers().Get32(0x0105), 1048576u);
  ASSERT_TRUE(ecsim::ParseSimOptions({"--if", "x", "--slaves", "2", "--at", "3", "--db", "y.mdb"}, o, err));
  ecsim::SimSegment other;
  EXPECT_FALSE(ecsim::BuildSegment(o, other, err));
  EXPECT_EQ(err, "slave 3 is not on the segment of 2");
}

TEST(SimCommandLine, TheProgramRefusesAnOptionWithoutItsValue) {
  const char* bin = std::getenv("TW_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  int rc = 0;
  std::string out = ectest::RunCommand(std::string(bin) + "/bin/ecat-sim --if ecs0 --slaves 2>&1", &rc);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("option --slaves needs a value"), std::string::npos) << out;
  out = ectest::RunCommand(std::string(bin) + "/bin/ecat-sim --help", &rc);
  EXPECT_EQ(rc, 0);
  for (const char* knob : {"--loss-before", "--loss-after", "--late", "--late-us", "--silent-mailbox", "--emergencies", "--mailbox-errors",
                           "--refuse-preop", "--eeprom-nack", "--slave-loss-before", "--slave-loss-after",
                           "--mailbox-delay", "--no-mailbox", "--abort", "--tune-stage-ms", "--tune-watchdog-ms",
                           "--inertia-estimate", "--tune-silence-after", "--homing-ms", "--link-loss-after",
                           "--refuse-safeop", "--refuse-op", "--refuse-boot", "--lone-emergencies", "--no-segments",
                           "--init-after", "--device-name"})
    EXPECT_NE(out.find(knob), std::string::npos) << knob;
}

}  // namespace
