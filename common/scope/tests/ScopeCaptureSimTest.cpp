// Triggered captures against the simulated drive: every capture mode and
// trigger condition checked against the drive's true signal values, the
// fault paths of the upload, and the numpy decoding of the raw image.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "GbkText.h"
#include "ScopeSignals.h"
#include "ScopeSimFixture.h"
#include "TempDir.h"

namespace {

using namespace std::chrono;

struct CaptureCase {
  const char* what;
  int mode;
  std::array<int, 4> codes;
  int logic, sourceA, conditionA;
  double levelA;
  int sourceB, conditionB;
  double levelB;
  int percent;
  int64_t triggerSample;  // expected, counted from the arm
};

// Codes: % 4 gives 0 sine, 1 ramp, 2 step, 3 move; 1 / 2 on channels 3 / 4 are the DI / DO words.
const CaptureCase kCases[] = {
    {"mode 10 step rising", 10, {130, 131, 1, 2}, 0, 1, 0, 2500, 0, 0, 0, 30, 300},
    {"mode 10 sine falling", 10, {132, 133, 134, 135}, 0, 1, 1, 0, 0, 0, 0, 10, 128},
    {"mode 10 move above", 10, {131, 130, 1, 2}, 0, 1, 3, 50000, 0, 0, 0, 20, 251},
    {"mode 10 sine below", 10, {132, 0, 1, 2}, 0, 1, 4, -5000, 0, 0, 0, 10, 150},
    {"mode 10 ramp either", 10, {133, 132, 1, 2}, 0, 1, 2, 9000, 0, 0, 0, 5, 514},
    {"mode 10 DI bit rising", 10, {130, 131, 1, 2}, 0, 16 + 2, 0, 0, 0, 0, 0, 25, 300},
    {"mode 10 DO in-position falling", 10, {131, 130, 1, 2}, 0, 32, 1, 0, 0, 0, 0, 5, 100},
    {"mode 10 A and B", 10, {130, 131, 1, 2}, 1, 1, 3, 2500, 32 + 1, 0, 0, 30, 600},
    {"mode 10 A or B", 10, {132, 130, 1, 2}, 2, 1, 1, 0, 2, 0, 2500, 10, 128},
    {"mode 10 no trigger", 10, {130, 131, 1, 2}, 0, 0, 0, 0, 0, 0, 0, 30, 0},
    {"mode 10 early trigger", 10, {132, 131, 1, 2}, 0, 1, 1, 0, 0, 0, 0, 50, 128},
    {"mode 0", 0, {130, 133, 1, 2}, 0, 1, 0, 2500, 0, 0, 0, 30, 300},
    {"mode 1", 1, {131, 0, 133, 2}, 0, 1, 3, 50000, 0, 0, 0, 30, 251},
    {"mode 2", 2, {130, 0, 1, 0}, 0, 1, 0, 2500, 0, 0, 0, 30, 300},
    {"mode 3", 3, {130, 0, 0, 0}, 0, 1, 0, 2500, 0, 0, 0, 30, 300},
    {"mode 4", 4, {132, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 10, 128},
};

// Width of channel ch's samples in a mode (0: not decoded).
int Width(int mode, int ch) {
  switch (mode) {
    case 0: return 2;
    case 1: return ch == 0 ? 4 : ch == 1 ? 0 : 2;
    case 2: return ch == 0 || ch == 2 ? 4 : 0;
    case 3: return ch == 0 ? 2 : 0;
    case 4: return ch == 0 ? 4 : 0;
    default: return 4;
  }
}

class CaptureSimTest : public ScopeSimFixture {
 protected:
  ScopeCardState Card(const CaptureCase& c) {
    ScopeCardState card;
    for (size_t i = 0; i < 4; ++i) card.channels[i] = Channel(c.codes[i], 1, i == 0 ? 0.5 : 1.0);
    card.interval = 1;
    card.trigger.logic = c.logic;
    card.trigger.sourceA = c.sourceA, card.trigger.conditionA = c.conditionA;
    card.trigger.levelA = c.levelA * card.channels[0].scale;  // engineering units
    if (c.sourceA >= 2 && c.sourceA <= 4) card.trigger.levelA = c.levelA;
    card.trigger.sourceB = c.sourceB, card.trigger.conditionB = c.conditionB;
    card.trigger.levelB = c.sourceB == 1 ? c.levelB * 0.5 : c.levelB;
    card.trigger.prePercent = c.percent;
    return card;
  }
  // Arms through the set-up collection and uploads the capture.
  Upload Capture(const CaptureCase& c, CollectedSetup& collected) {
    ScopeCardState card = Card(c);
    EXPECT_TRUE(CollectSetup(scope, card, collected).ok) << c.what;
    collected.block[0] = collected.setup.mode = c.mode;
    EXPECT_TRUE(WriteTriggerConfig(scope, collected.block).ok) << c.what;
    return RunUpload(collected.setup);
  }
};


// Every decoded sample of a capture against the drive's true signal values.
void ExpectTrueSignals(const CaptureCase& c, const CaptureResult& r, const sim::ScopeCaptureTruth& truth) {
  const int n = truth.samples;
  // The samples before a trigger that came early hold no data.
  if (truth.triggerSample < r.depth) EXPECT_EQ(r.depth - truth.triggerSample, r.FirstSample()) << c.what;
  else EXPECT_EQ(0, r.FirstSample()) << c.what;
  for (int ch = 0; ch < 4; ++ch) {
    const int width = Width(c.mode, ch);
    const int code = c.codes[static_cast<size_t>(ch)];
    const bool decoded = width > 0 && (code != 0 || c.mode == 3 || c.mode == 4);
    const bool state = IsStateChannel(ch, code);
    const std::vector<int32_t>& words = ch == 2 ? r.samples.di : r.samples.dout;
    const size_t got = state ? words.size() : r.samples.values[static_cast<size_t>(ch)].size();
    ASSERT_EQ(decoded ? static_cast<size_t>(n) : 0u, got) << c.what << " ch" << ch + 1;
    for (int i = 0; decoded && i < n; ++i) {
      int64_t raw = sim::ScopeSignalRaw(ch, code, truth.firstSample + i);
      if (width == 2) raw = state ? (raw & 0xFFFF) : static_cast<int16_t>(raw & 0xFFFF);
      if (state) {
        ASSERT_EQ(raw, words[static_cast<size_t>(i)]) << c.what << " ch" << ch + 1 << " i " << i;
      } else {
        const double scale = ch == 0 ? 0.5 : 1.0;
        ASSERT_DOUBLE_EQ(raw * scale, r.samples.values[static_cast<size_t>(ch)][static_cast<size_t>(i)])
            << c.what << " ch" << ch + 1 << " i " << i;
      }
    }
  }
}

}  // namespace

TEST_F(CaptureSimTest, EveryModeAndConditionAgainstTheTrueSignals) {
  for (const CaptureCase& c : kCases) {
    CollectedSetup collected;
    const Upload u = Capture(c, collected);
    ASSERT_TRUE(u.result.has_value()) << c.what << (u.lost ? ": communication lost" : ": no result");
    const CaptureResult& r = *u.result;
    const sim::ScopeCaptureTruth truth = sequence->LastCapture();
    ASSERT_FALSE(r.badCapture) << c.what;
    EXPECT_EQ(c.triggerSample, truth.triggerSample) << c.what;
    EXPECT_EQ(128, u.lastProgress) << c.what;
    EXPECT_EQ(128, u.progressCalls) << c.what;
    EXPECT_EQ(collected.block[9], r.depth) << c.what;
    EXPECT_EQ(truth.ringPosition, r.triggerPosition) << c.what;
    ExpectTrueSignals(c, r, truth);
  }
}

TEST_F(CaptureSimTest, LateAndRepeatedBlockRepliesGiveTheDrivesSamplesOrAFailure) {
  struct Case {
    const char* what;
    std::function<void(sim::Faults&)> arm;
  } cases[] = {
      {"six block replies late", [](sim::Faults& f) { f.SetReplyDelay(milliseconds(260), 6); }},
      {"three block replies late and repeated",
       [](sim::Faults& f) {
         f.SetReplyDelay(milliseconds(230), 3);
         f.RepeatReply(3, milliseconds(40));
       }},
      {"every block reply repeated after the next request",
       [](sim::Faults& f) { f.RepeatReply(sim::Faults::kAlways, milliseconds(15)); }},
      {"every block reply repeated at once", [](sim::Faults& f) { f.RepeatReply(sim::Faults::kAlways); }},
  };
  const CaptureCase& c = kCases[0];
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CollectedSetup collected;
    drive.GetFaults().ApplyTo(0x7B);
    k.arm(drive.GetFaults());
    const Upload u = Capture(c, collected);
    drive.GetFaults().Clear();
    ASSERT_TRUE(u.result.has_value() || u.lost);
    if (u.result) ExpectTrueSignals(c, *u.result, sequence->LastCapture());
  }
}

TEST_F(CaptureSimTest, FaultsOfTheUpload) {
  const CaptureCase& c = kCases[0];
  CollectedSetup collected;
  // A block reply with a bad sum is retried by the link; three in a row do not matter.
  drive.GetFaults().SetBlockFault(sim::BlockFault::BadSum, 3);
  Upload u = Capture(c, collected);
  ASSERT_TRUE(u.result.has_value());
  EXPECT_FALSE(u.result->badCapture);

  // Ten short, 0xFB or wrong-header replies exhaust the tries: communication lost, with the link's reason.
  struct Fault {
    sim::BlockFault kind;
    int lastError;  // -1: a time-out (the link waits for the rest of a cut reply)
  } faults[] = {{sim::BlockFault::Short, -1}, {sim::BlockFault::ErrorWord, 0x0123}, {sim::BlockFault::BadHeader, 0x1004}};
  for (const Fault& f : faults) {
    drive.GetFaults().SetBlockFault(f.kind, 10, 0x0123);
    u = RunUpload(collected.setup);
    EXPECT_TRUE(u.lost);
    EXPECT_FALSE(u.result.has_value());
    if (f.lastError >= 0) {
      EXPECT_EQ(f.lastError, master.GetLastError());
    }
  }

  // A trigger position outside the channel: a bad capture, nothing decoded.
  sim::ScopeSimOptions o = sequence->Options();
  o.triggerPosition = 5000;
  sequence->SetOptions(o);
  u = RunUpload(collected.setup);
  ASSERT_TRUE(u.result.has_value());
  EXPECT_TRUE(u.result->badCapture);
  EXPECT_TRUE(u.result->samples.values[0].empty());
  o.triggerPosition = -1;

  // The drive never completes: the upload polls until it is stopped, and the stop is prompt.
  o.stuck = true;
  sequence->SetOptions(o);
  ASSERT_TRUE(WriteTriggerConfig(scope, collected.block).ok);
  bool reported = false;
  {
    CScopeUpload up(scope, {{}, [&](const CaptureResult&) { reported = true; }, [&](uint64_t) { reported = true; }});
    up.Start(collected.setup, 4096);
    std::this_thread::sleep_for(milliseconds(150));
    EXPECT_TRUE(up.IsRunning());
    const auto t0 = steady_clock::now();
    up.Stop();
    EXPECT_LT(steady_clock::now() - t0, milliseconds(1000));
  }
  EXPECT_FALSE(reported);
  StopCapture(scope);
  o.stuck = false;
  sequence->SetOptions(o);

  // The connected flag dropping during the wait ends the upload with communication lost.
  ASSERT_TRUE(WriteTriggerConfig(scope, collected.block).ok);
  o.stuck = true;
  sequence->SetOptions(o);
  connected = false;
  u = RunUpload(collected.setup, 4096, 3000);
  EXPECT_TRUE(u.lost);
  connected = true;
}

TEST_F(CaptureSimTest, TheUploadSizeFollowsScopePoints) {
  CollectedSetup collected;
  Upload u = Capture(kCases[0], collected);
  ASSERT_TRUE(u.result.has_value());
  // 100 points: one block a page, 256 bytes; the drive's trigger position lies beyond them.
  u = RunUpload(collected.setup, 100);
  ASSERT_TRUE(u.result.has_value());
  EXPECT_EQ(2, u.progressCalls);
  EXPECT_EQ(256u, u.result->image.size());
  EXPECT_TRUE(u.result->badCapture);
  // Below 64 points no block is read, and the (empty) capture is still reported.
  drive.ClearRequestLog();
  u = RunUpload(collected.setup, 50);
  ASSERT_TRUE(u.result.has_value());
  EXPECT_EQ(0, u.progressCalls);
  EXPECT_TRUE(u.result->image.empty());
  EXPECT_FALSE(u.result->badCapture);
  int pageWrites = 0;
  for (const sim::RequestRecord& r : drive.RequestLog()) pageWrites += r.function == 0x06 && r.address == 0x3107;
  EXPECT_EQ(3, pageWrites);  // page 0, page 1, back to 0
  // A stream mode reaching the upload decodes nothing.
  CaptureSetup streamSetup = collected.setup;
  streamSetup.mode = 11;
  u = RunUpload(streamSetup);
  ASSERT_TRUE(u.result.has_value());
  EXPECT_EQ(16384u, u.result->image.size());
  EXPECT_TRUE(u.result->samples.values[0].empty());
}

TEST_F(CaptureSimTest, ArmingRefusalsAndTheDrivesOwnState) {
  const CaptureCase& c = kCases[0];
  ScopeCardState card = Card(c);
  CollectedSetup collected;
  // A refused write of the trigger B level: nothing after it is written and the drive does not start.
  drive.GetFaults().SetException(0x3119, sim::kExDeviceFailure, sim::Faults::kAlways, 0x10);
  ASSERT_TRUE(CollectSetup(scope, card, collected).ok);
  drive.ClearRequestLog();
  int failed = -1;
  EXPECT_FALSE(WriteTriggerConfig(scope, collected.block, &failed).ok);
  EXPECT_EQ(7, failed);
  for (const sim::RequestRecord& r : drive.RequestLog()) EXPECT_NE(0x3114, r.address);
  uint32_t state = 9;
  ASSERT_EQ(1, oper.ReadRegister16(scopereg::kState, state, 3));
  EXPECT_EQ(0u, state);
  drive.GetFaults().Clear();

  // 0x303C bit 2 clear: the collection refuses.
  drive.Registers().Set16(scopereg::kStatus, 0x0008);
  SetupRefusal why;
  EXPECT_FALSE(CollectSetup(scope, card, collected, &why).ok);
  EXPECT_EQ(SetupRefusal::NotReady, why);
  drive.Registers().Set16(scopereg::kStatus, 0x000C);

  // Odd base frequencies, and one that cannot be read.
  for (auto [hz, label] : {std::pair{0, "Unknow"}, {10000, "*100.0us"}, {16000, "*62.5us"}}) {
    drive.Registers().Set16(scopereg::kBaseFrequency, static_cast<uint16_t>(hz));
    EXPECT_EQ(label, ReadBaseFrequency(scope).label);
  }
  drive.GetFaults().SetException(scopereg::kBaseFrequency, sim::kExIllegalAddress, sim::Faults::kAlways, 0x03);
  const BaseFrequency failedRead = ReadBaseFrequency(scope);
  EXPECT_FALSE(failedRead.read);
  EXPECT_EQ(8000, failedRead.hz);
  drive.GetFaults().Clear();
  drive.Registers().Set16(scopereg::kBaseFrequency, 8000);

  // A capture; the drive keeps it, so reading it back uploads the same one without arming.
  Upload first = Capture(c, collected);
  ASSERT_TRUE(first.result.has_value());
  DriveSetupReadBack back;
  const std::vector<CChannelInfo> catalogue = {Channel(130, 1, 0.5), Channel(131), Channel(1), Channel(2)};
  ASSERT_TRUE(ReadBackDriveConfig(scope, catalogue, card.channels, 4096, back).ok);
  EXPECT_EQ((std::array<int, 4>{130, 131, 1, 2}), back.codes);
  EXPECT_EQ(30, back.trigger.prePercent);
  EXPECT_DOUBLE_EQ(2500 * 0.5, back.trigger.levelA);
  drive.ClearRequestLog();
  Upload again = RunUpload(collected.setup);
  ASSERT_TRUE(again.result.has_value());
  int polls = 0;
  for (const sim::RequestRecord& r : drive.RequestLog()) polls += r.function == 0x03 && r.address == scopereg::kState;
  EXPECT_EQ(1, polls);  // complete at the first poll
  EXPECT_EQ(first.result->image, again.result->image);
}

TEST_F(CaptureSimTest, ANewStartNeverSeesTheOldUpload) {
  const CaptureCase& c = kCases[0];
  CollectedSetup collected;
  ScopeCardState card = Card(c);
  ASSERT_TRUE(CollectSetup(scope, card, collected).ok);
  ASSERT_TRUE(WriteTriggerConfig(scope, collected.block).ok);
  std::this_thread::sleep_for(milliseconds(300));
  // Slow replies keep the first upload inside its block reads when the second start comes.
  drive.GetFaults().SetReplyDelay(milliseconds(20));
  std::mutex m;
  std::vector<uint64_t> reported;
  std::atomic<int> progress{0};
  CScopeUpload up(scope, {[&](uint64_t g, int, int) {
                            ++progress;
                            std::lock_guard<std::mutex> l(m);
                            reported.push_back(g);
                          },
                          [&](const CaptureResult& r) {
                            std::lock_guard<std::mutex> l(m);
                            reported.push_back(r.generation + 1000);
                          },
                          {}});
  const uint64_t g1 = up.Start(collected.setup, 4096);
  while (progress < 3) std::this_thread::sleep_for(milliseconds(5));
  drive.GetFaults().SetReplyDelay(milliseconds(0), 0);
  const uint64_t g2 = up.Start(collected.setup, 4096);
  size_t firstOfG2;
  {
    std::lock_guard<std::mutex> l(m);
    firstOfG2 = reported.size();
  }
  for (int i = 0; i < 500 && up.IsRunning(); ++i) std::this_thread::sleep_for(milliseconds(10));
  up.Stop();
  std::lock_guard<std::mutex> l(m);
  ASSERT_GT(reported.size(), firstOfG2);
  for (size_t i = firstOfG2; i < reported.size(); ++i) EXPECT_TRUE(reported[i] == g2 || reported[i] == g2 + 1000) << i;
  EXPECT_EQ(g2 + 1000, reported.back());
  EXPECT_NE(g1, g2);
}

TEST_F(CaptureSimTest, NumpyDecodesTheRawImageTheSameWay) {
  TempDir dir;
  for (const CaptureCase* c : {&kCases[0], &kCases[11], &kCases[12], &kCases[13]}) {
    CollectedSetup collected;
    const Upload u = Capture(*c, collected);
    ASSERT_TRUE(u.result.has_value()) << c->what;
    const CaptureResult& r = *u.result;
    const std::string raw = dir.File("capture.raw"), decoded = dir.File("decoded.txt");
    tw::WriteFileBytes(raw, std::string(r.image.begin(), r.image.end()));
    std::ofstream out(decoded);
    out << c->mode << " " << r.triggerPosition << " " << r.depth;
    for (const CChannelInfo& ch : collected.setup.channels) out << " " << ch.code << " " << ch.isSigned << " " << ch.scale;
    out << "\n";
    char buf[64];
    for (int ch = 0; ch < 4; ++ch) {
      const bool state = IsStateChannel(ch, collected.setup.channels[static_cast<size_t>(ch)].code);
      const size_t count = state ? (ch == 2 ? r.samples.di : r.samples.dout).size() : r.samples.values[static_cast<size_t>(ch)].size();
      out << count;
      for (size_t i = 0; i < count; ++i) {
        if (state) out << " " << (ch == 2 ? r.samples.di : r.samples.dout)[i];
        else std::snprintf(buf, sizeof buf, " %.17g", r.samples.values[static_cast<size_t>(ch)][i]), out << buf;
      }
      out << "\n";
    }
    out.close();
    const std::string cmd = std::string("/usr/bin/python3 '") + TW_NUMPY_CAPTURE_CHECK + "' '" + raw + "' '" + decoded + "'";
    ASSERT_EQ(0, std::system(cmd.c_str())) << c->what << ": " << cmd << " (python3-numpy installed?)";
  }
}
