// The identification sequences on the simulated drive: what each writes, how
// each run ends (done, fault, emergency stop, link lost, a failed read) and
// the refusals before a start.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "CurrentLoopTune.h"
#include "DirectPoleIdentify.h"
#include "HallIdentify.h"
#include "IdentifySimFixture.h"
#include "PhaseOrderIdentify.h"
#include "RotaryPoleIdentify.h"

using namespace identify;

namespace {

// One run's ending, as the simulated drive is set to produce it.
struct EndCase {
  const char* name;
  void (*knobs)(sim::IdentifyOptions&);
  int outcome;  // -1: the run goes on (no report)
};

const EndCase kEnds[] = {
    {"done", [](sim::IdentifyOptions&) {}, kDone},
    {"fault", [](sim::IdentifyOptions& o) { o.faultAfterMs = 100; o.neverEnds = true; }, kFault},
    {"estop", [](sim::IdentifyOptions& o) { o.estopAfterMs = 100; o.neverEnds = true; }, kEmergencyStop},
    {"link", [](sim::IdentifyOptions& o) { o.silenceAfterMs = 100; o.neverEnds = true; }, kLinkLost},
    // A busy flag that cannot be read is never a finished run.
    {"busyread", [](sim::IdentifyOptions& o) { o.failRead = "busy"; o.failAfterMs = 0; }, -1},
};

class IdentifyEnds : public IdentifySim, public ::testing::WithParamInterface<EndCase> {
 protected:
  void Knobs() {
    sim::IdentifyOptions o = Identify();
    GetParam().knobs(o);
    identify->SetOptions(o);
  }
  // -1 after a quiet second: the run still goes on.
  template <class OnEnd>
  int End(OnEnd onEnd, int endMsg = 0x401) {
    return AwaitEnd(onEnd, endMsg, GetParam().outcome < 0 ? 1200 : 6000);
  }
};

}  // namespace

TEST_P(IdentifyEnds, RotaryPole) {
  Knobs();
  RotaryPoleSession s(target, prompts, post);
  Polled(s);
  s.Open();
  EXPECT_FALSE(s.identifyPhaseOrder) << "0x1E03 reads 0 in the simulated drive";
  EXPECT_EQ(s.phaseText, "相序状态：未调整");
  s.identifyPhaseOrder = true;
  drive.ClearRequestLog();
  ASSERT_TRUE(s.Start()) << (Messages().empty() ? "" : Messages().back());
  EXPECT_EQ(Sent(0x0500), std::vector<uint32_t>{0x5AA5});
  EXPECT_EQ(Sent(0x1E03), std::vector<uint32_t>{1});
  EXPECT_EQ(Sent(0x200B), std::vector<uint32_t>{1});
  bool store = false;
  const int outcome = End([&](int o) { store = s.OnEnd(o); });
  EXPECT_EQ(outcome, GetParam().outcome);
  EXPECT_EQ(store, outcome == kDone) << "only a finished run stores";
  if (outcome == kDone) EXPECT_GT(values, 0) << "live values during the run";
  if (outcome == kDone) EXPECT_EQ(s.phaseText, "相序状态：已调整") << "the phase order was identified with the poles";
  static const std::map<int, std::string> kText = {{kFault, "设备故障，磁极辨识失败"},
                                                   {kEmergencyStop, "设备急停，磁极辨识中止"},
                                                   {kLinkLost, "磁极辨识失败:通信故障或者编码器故障"}};
  if (kText.count(outcome)) EXPECT_EQ(Messages().back(), kText.at(outcome));
  s.Close();
}

TEST_P(IdentifyEnds, RotaryPoleOfTheEtherCATForm) {
  Knobs();
  RotaryPoleVariant v;
  v.phaseOrder = false;
  v.refuseWhileCurrentLoopTunes = false;
  v.askEmergencyStop = true;
  v.watch.statusWord = false;
  v.watch.faultCode = 0x2108;
  v.failedBusyReadIsLinkLost = true;
  v.linkLostText = "通信已断开";
  RotaryPoleSession s(target, prompts, post, v);
  Polled(s);
  s.Open();
  ASSERT_TRUE(s.Start());
  EXPECT_FALSE(Wrote(0x1E03));
  bool store = false;
  const int outcome = End([&](int o) { store = s.OnEnd(o); });
  // Without a status read, a failed busy read is the lost link.
  EXPECT_EQ(outcome, GetParam().outcome < 0 ? kLinkLost : GetParam().outcome);
  EXPECT_EQ(store, outcome == kDone);
}

TEST_P(IdentifyEnds, DirectPole) {
  Knobs();
  DirectPoleSession s(target, prompts, post);
  Polled(s);
  s.Open();
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(Sent(0x1E00), std::vector<uint32_t>{0}) << "the method the drive holds";
  EXPECT_EQ(Sent(0x200B), std::vector<uint32_t>{1});
  const int outcome = End([&](int o) { s.OnEnd(o); });
  EXPECT_EQ(outcome, GetParam().outcome);
  if (outcome >= 0) EXPECT_EQ(Messages().back(), StepEndText(outcome));
  EXPECT_FALSE(Wrote(0x2006)) << "the direct-drive step stores nothing";
}

TEST_P(IdentifyEnds, PhaseOrder) {
  Knobs();
  PhaseOrderSession s(target, prompts, post);
  Polled(s);
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(Sent(0x1E02), std::vector<uint32_t>{1});
  EXPECT_EQ(Sent(0x3045), std::vector<uint32_t>{1});
  const int outcome = End([&](int o) { s.OnEnd(o); });
  EXPECT_EQ(outcome, GetParam().outcome);
  if (outcome == kDone) {
    EXPECT_EQ(Sent(0x3045), (std::vector<uint32_t>{1, 0})) << "the wiring was right";
    EXPECT_EQ(Sent(0x1E02), (std::vector<uint32_t>{1, 0}));
  }
  EXPECT_FALSE(Wrote(0x0115));
}

TEST_P(IdentifyEnds, CurrentLoop) {
  Knobs();
  drive.Registers().Set16(0x3044, 1);
  CurrentLoopSession s(target, prompts, post);
  Polled(s);
  s.Open();
  EXPECT_EQ(s.level, 49);
  s.Up();
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(Sent(0x1E16), std::vector<uint32_t>{49});
  EXPECT_EQ(Sent(0x2010), std::vector<uint32_t>{3});
  EXPECT_TRUE(CurrentLoopTuneBusy());
  const int outcome = End([&](int o) { s.OnEnd(o); });
  EXPECT_EQ(outcome, GetParam().outcome);
  if (outcome == kDone) {
    EXPECT_EQ(s.identifiedLevel, 48) << "the level the drive settled on";
    EXPECT_EQ(Messages().back(), "调整完成");
  }
  s.Close();
  EXPECT_FALSE(CurrentLoopTuneBusy());
}

TEST_P(IdentifyEnds, Hall) {
  Knobs();
  HallSession s(target, prompts, post);
  Polled(s);
  ASSERT_TRUE(s.Start()) << (Messages().empty() ? "" : Messages().back());
  EXPECT_EQ(Sent(0x1E05), std::vector<uint32_t>{1});
  EXPECT_EQ(Sent(0x1E00), std::vector<uint32_t>{1});
  EXPECT_EQ(Sent(0x200B), std::vector<uint32_t>{1});
  const int outcome = End([&](int o) { s.OnEnd(o); }, HallSession::kEnd);
  EXPECT_EQ(outcome, GetParam().outcome);
  if (outcome == kDone) {
    EXPECT_EQ(Sent(0x1E00), (std::vector<uint32_t>{1, 2})) << "the Hall method after the run";
    EXPECT_EQ(Sent(0x2004), std::vector<uint32_t>{1});
    EXPECT_EQ(Messages().back(), "辨识完成");
  } else {
    EXPECT_EQ(Sent(0x1E00), std::vector<uint32_t>{1}) << "no Hall method without a finished run";
    EXPECT_FALSE(Wrote(0x2004));
  }
  s.Close();
  if (GetParam().outcome != kLinkLost) EXPECT_EQ(Sent(0x1E05).back(), 0u) << "disarmed at the end";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, IdentifyEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentifySim, RotaryPoleRefusalsWriteOnlyTheUnlock) {
  drive.Registers().Set16(0x200B, 1);
  {
    RotaryPoleSession s(target, prompts, post);
    Polled(s);
    EXPECT_FALSE(s.Start());
    EXPECT_EQ(Messages().back(), "请确认设备是否正在运行或者故障！");
    const std::vector<uint16_t> written = WrittenRegisters();
    EXPECT_EQ(std::set<uint16_t>(written.begin(), written.end()), std::set<uint16_t>{0x0500});
  }
  drive.Registers().Set16(0x200B, 0);
  drive.ClearRequestLog();
  // A current-loop tuning of another panel keeps both pole identifications from starting.
  int panel = 0;
  SetCurrentLoopTuneBusy(&panel);
  RotaryPoleSession rotary(target, prompts, post);
  Polled(rotary);
  EXPECT_FALSE(rotary.Start());
  EXPECT_EQ(Messages().back(), "电流环调谐中，无法启动磁极辨识");
  DirectPoleSession direct(target, prompts, post);
  Polled(direct);
  EXPECT_FALSE(direct.Start());
  EXPECT_EQ(Messages().back(), "电流环调谐中，无法启动磁极辨识");
  ClearCurrentLoopTuneBusy(&rotary);
  EXPECT_TRUE(CurrentLoopTuneBusy()) << "only the panel that set it clears it";
  ClearCurrentLoopTuneBusy(&panel);
  EXPECT_FALSE(Wrote(0x200B));
  connected = false;
  EXPECT_FALSE(rotary.Start());
  EXPECT_EQ(Messages().back(), "设备离线");
}

TEST_F(IdentifySim, RotaryStopEndsTheRunAsAnEmergencyStop) {
  sim::IdentifyOptions o = Identify();
  o.neverEnds = true;
  identify->SetOptions(o);
  drive.Registers().Set32(0x0107, 0xFFFFFFFF);
  RotaryPoleSession s(target, prompts, post);
  Polled(s);
  s.Open();
  EXPECT_EQ(s.offset, 4294967295u) << "shown unsigned";
  ASSERT_TRUE(s.Start());
  s.Stop();
  EXPECT_EQ(Sent(0x2002), std::vector<uint32_t>{1});
  bool store = true;
  EXPECT_EQ(AwaitEnd([&](int e) { store = s.OnEnd(e); }), kEmergencyStop);
  EXPECT_FALSE(store);
  EXPECT_EQ(Messages().back(), "设备急停，磁极辨识中止");
}

TEST_F(IdentifySim, RotaryDirectDriveAsksForTheRestartOnly) {
  target.rotaryDirect = true;
  RotaryPoleSession s(target, prompts, post);
  Polled(s);
  ASSERT_EQ(s.Start(), RotaryPoleSession::kStarted);
  int next = RotaryPoleSession::kEndShown;
  EXPECT_EQ(AwaitEnd([&](int e) { next = s.OnEnd(e); }), kDone);
  // The question is the window's; nothing is written before its answer.
  EXPECT_EQ(next, RotaryPoleSession::kEndAskRestart);
  EXPECT_FALSE(Wrote(0x2004));
  s.AfterRestartQuestion(true);
  EXPECT_EQ(Sent(0x2004), std::vector<uint32_t>{1});
  EXPECT_FALSE(Wrote(0x2006));
}

TEST_F(IdentifySim, DirectPoleMethodsByMotorKindAndFamily) {
  struct Case {
    bool rotaryDirect;
    uint16_t deviceType;
    std::vector<int> listed;
  };
  const Case cases[] = {
      {true, 1305, {0, 1, 5, 6}},           // a rotary direct drive never gets 2, 3, 4
      {false, 1305, {0, 1, 2, 3, 4, 5, 6}}, // family 3: all methods
      {false, 1105, {0, 1, 2, 3, 4, 5, 6}}, // family 1
      {false, 1205, {0, 1, 5, 6}},          // another family
  };
  for (const Case& c : cases) {
    drive.Registers().Set16(0x0100, c.deviceType);
    drive.Registers().Set16(0x1E00, 3);
    target.rotaryDirect = c.rotaryDirect;
    DirectPoleSession s(target, prompts, post);
    Polled(s);
    s.Open();
    std::vector<int> listed;
    for (auto& m : s.methods) listed.push_back(m.first);
    EXPECT_EQ(listed, c.listed) << c.deviceType << " rotary " << c.rotaryDirect;
    const bool held = std::count(listed.begin(), listed.end(), 3) != 0;
    EXPECT_EQ(s.selected >= 0, held) << "the method the drive holds is selected only when listed";
  }
  // No selection: the start leaves P1E00 alone.
  drive.ClearRequestLog();
  DirectPoleSession s(target, prompts, post);
  Polled(s);
  s.Open();
  ASSERT_LT(s.selected, 0);
  ASSERT_TRUE(s.Start());
  EXPECT_FALSE(Wrote(0x1E00));
  s.Stop();
}

TEST_F(IdentifySim, PhaseOrderSwapAndItsFailures) {
  struct Case {
    const char* name;
    void (*knobs)(sim::IdentifyOptions&);
    int outcome;
    std::vector<uint32_t> config;  // writes of 0x0115
    bool restart;
  };
  const Case cases[] = {
      {"reversed", [](sim::IdentifyOptions& o) { o.phaseReversed = true; }, kDone, {0x0018}, true},
      {"result unreadable", [](sim::IdentifyOptions& o) { o.failRead = "result"; o.failAfterMs = 0; },
       kReadWriteFailed, {}, false},
      {"config unreadable",
       [](sim::IdentifyOptions& o) { o.phaseReversed = true; o.failRead = "config"; o.failAfterMs = 0; },
       kReadWriteFailed, {}, false},
      {"never ready", [](sim::IdentifyOptions& o) { o.phaseReversed = true; o.readyStuck = true; }, kReadyTimeout,
       {0x0018}, false},
  };
  PhaseOrderVariant v;
  v.readyLimitMs = 800;
  for (const Case& c : cases) {
    drive.Registers().Set16(0x0115, 0x0008);
    sim::IdentifyOptions o = Identify();
    c.knobs(o);
    identify->SetOptions(o);
    drive.ClearRequestLog();
    PhaseOrderSession s(target, prompts, post, v);
    Polled(s);
    ASSERT_TRUE(s.Start()) << c.name;
    EXPECT_EQ(AwaitEnd([&](int e) { s.OnEnd(e); }), c.outcome) << c.name;
    EXPECT_EQ(Sent(0x0115), c.config) << c.name;
    EXPECT_EQ(Wrote(0x2004), c.restart) << c.name;
    EXPECT_EQ(Messages().back(), PhaseOrderSession::EndText(c.outcome)) << c.name;
    EXPECT_NE(Messages().back(), c.outcome == kDone ? "" : "辨识完成") << c.name;
  }
  // Another family: the drive's run is all there is.
  drive.Registers().Set16(0x0100, 1205);
  sim::IdentifyOptions o = Identify();
  o.phaseReversed = true;
  identify->SetOptions(o);
  drive.ClearRequestLog();
  PhaseOrderSession s(target, prompts, post, v);
  Polled(s);
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(AwaitEnd([&](int e) { s.OnEnd(e); }), kDone);
  EXPECT_FALSE(Wrote(0x0115));
  EXPECT_EQ(Sent(0x3045), std::vector<uint32_t>{1});
}

TEST_F(IdentifySim, CurrentLoopRefusals) {
  drive.Registers().Set16(0x3044, 0);
  CurrentLoopSession s(target, prompts, post);
  Polled(s);
  EXPECT_FALSE(s.Start());
  EXPECT_EQ(Messages().back(), "电流环调谐前请先进行磁极辨识!");
  // Hall mode on a linear motor without a jog.
  drive.Registers().Set16(0x3044, 1);
  drive.Registers().Set16(0x1E00, 2);
  target.linear = true;
  CurrentLoopSession linear(target, prompts, post);
  Polled(linear);
  EXPECT_FALSE(linear.Start());
  EXPECT_EQ(Messages().back(), "请先对进行点动操作后，再进行电流环调谐！");
  EXPECT_FALSE(Wrote(0x1E16));
  EXPECT_FALSE(Wrote(0x2010));
  EXPECT_FALSE(CurrentLoopTuneBusy());
  s.level = 0;
  s.Down();
  EXPECT_EQ(s.level, 0);
  s.level = 99;
  s.Up();
  EXPECT_EQ(s.level, 99);
}

// A start arms the run and sets the method before it checks the sensors and
// the wiring: a refused start leaves P1E05 armed until the close, which
// disarms it.
TEST_F(IdentifySim, HallRefusalsComeAfterTheArmingWritesAndTheCloseDisarms) {
  struct Case {
    const char* name;
    uint16_t config, word;
    const char* message;
  } cases[] = {
      {"no sensors", 0x0000, 0x2000, "请确认电机是否支持霍尔！"},
      {"all low", 0x0008, 0x0000, "霍尔连接不正确！"},
      {"all high", 0x0008, 0xE000, "霍尔连接不正确！"},
  };
  for (const Case& c : cases) {
    drive.Registers().Set16(0x0115, c.config);
    drive.Registers().Set16(0x2102, c.word);
    drive.ClearRequestLog();
    {
      HallSession s(target, prompts, post);
      Polled(s);
      EXPECT_FALSE(s.Start()) << c.name;
      EXPECT_EQ(Messages().back(), c.message) << c.name;
      EXPECT_EQ(WrittenRegisters(), (std::vector<uint16_t>{0x1E05, 0x1E00, 0x0500})) << c.name;
      EXPECT_EQ(Sent(0x1E00), std::vector<uint32_t>{1}) << c.name;
      EXPECT_FALSE(Wrote(0x200B)) << c.name;
      EXPECT_EQ(drive.Registers().Get16(0x1E05), 1) << c.name << ": armed until the close";
      s.Close();
    }
    EXPECT_EQ(Sent(0x1E05), (std::vector<uint32_t>{1, 0})) << c.name;
    EXPECT_EQ(drive.Registers().Get16(0x1E05), 0) << c.name;
  }
  // A refused start write is reported.
  drive.Registers().Set16(0x2102, 0x2000);
  drive.GetFaults().SetException(0x200B, 4);
  HallSession s(target, prompts, post);
  Polled(s);
  EXPECT_FALSE(s.Start());
  EXPECT_EQ(Messages().back(), "通信异常");
}

TEST(HallSectors, AnglesOfBothForms) {
  HallVariant serial;
  HallVariant ecat;
  ecat.sectorAngles[1] = 300;
  struct Case {
    uint32_t word;
    bool reversed;
    int u, v, w, angle, ecatAngle;
    bool invalid;
  };
  const Case cases[] = {
      {0xA000, false, 1, 0, 1, 0, 0, false},     {0x2000, false, 1, 0, 0, 60, 60, false},
      {0x6000, false, 1, 1, 0, 120, 120, false}, {0x4000, false, 0, 1, 0, 180, 180, false},
      {0xC000, false, 0, 1, 1, 240, 240, false}, {0x8000, false, 0, 0, 1, 320, 300, false},
      {0x0000, false, 0, 0, 0, 0, 0, true},      {0xE000, false, 1, 1, 1, 0, 0, true},
      {0x2000, true, 0, 0, 1, 320, 300, false},  {0x1FFF, false, 0, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    const HallState s = HallSession::Decode(c.word, c.reversed, serial);
    EXPECT_EQ((std::vector<int>{s.u, s.v, s.w}), (std::vector<int>{c.u, c.v, c.w})) << std::hex << c.word;
    EXPECT_EQ(s.angle, c.angle) << std::hex << c.word;
    EXPECT_EQ(s.invalid, c.invalid) << std::hex << c.word;
    EXPECT_EQ(HallSession::Decode(c.word, c.reversed, ecat).angle, c.ecatAngle) << std::hex << c.word;
  }
}

TEST(IdentifyKnobs, CommandLineOfTheSimulatedDrive) {
  struct Case {
    const char* opt;
    const char* value;
    int taken;
  };
  const Case cases[] = {
      {"--ident-run-ms", "120", 2},       {"--ident-phase-reversed", nullptr, 1}, {"--ident-fail-read", "result", 2},
      {"--ident-hall-word", "0x8000", 2}, {"--ident-fault-after", "50", 2},       {"--ident-fail-read", "other", -1},
      {"--ident-hall-word", "0x10000", -1}, {"--ident-run-ms", "x", -1},          {"--tune-stage-ms", "10", 0},
  };
  sim::IdentifyOptions o;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(sim::ParseIdentifyOption(c.opt, c.value, o, error), c.taken) << c.opt << " " << (c.value ? c.value : "");
    EXPECT_EQ(error.empty(), c.taken >= 0) << c.opt;
  }
  EXPECT_EQ(o.runMs, 120);
  EXPECT_TRUE(o.phaseReversed);
  EXPECT_EQ(o.failRead, "result");
  EXPECT_EQ(o.failAfterMs, 0);
  EXPECT_EQ(o.hallWord, 0x8000);
  EXPECT_EQ(o.faultAfterMs, 50);
}
