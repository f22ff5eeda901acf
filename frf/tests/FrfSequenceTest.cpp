// The test sequence against the simulated drive's two-mass plant: what a
// quick test measures, every end status by fault injection, the start
// checks and the stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CFrfTestRunner.h"
#include "FrfRules.h"
#include "FrfSimDrive.h"
#include "IFrfTestSink.h"

using namespace std::chrono;

namespace {

class RecordingSink : public IFrfTestSink {
 public:
  void ReportProgress(int block, int run) override {
    std::lock_guard lock(m);
    progress.emplace_back(block, run);
  }
  void ReportTestEnded(int s) override {
    std::lock_guard lock(m);
    status = s;
    ++ends;
    cv.notify_all();
  }
  void ReportMessage(const std::string& text) override {
    std::lock_guard lock(m);
    messages.push_back(text);
  }
  bool WaitEnd(milliseconds timeout) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return ends > 0; });
  }
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<int, int>> progress;
  std::vector<std::string> messages;
  int status = -1;
  int ends = 0;
};

// The drive's heart-beat watchdog is not under test here: one that a beat
// late on a busy machine does not trip.
sim::FrfOptions Lenient() {
  sim::FrfOptions o;
  o.heartbeatWatchdog = seconds(10);
  return o;
}

struct Harness {
  explicit Harness(sim::FrfOptions options = Lenient()) : sim(options), runner(sink) { runner.SetModbusRtu(&sim.oper); }
  // Starts a test; false when a start check refused it.
  bool Start(FrfTestParams params, std::string* message = nullptr) {
    std::string text;
    const bool ok = runner.PrepareStart(params, text);
    if (message) *message = text;
    if (ok) runner.StartThreads();
    return ok;
  }
  int Run(FrfTestParams params, milliseconds timeout = seconds(30)) {
    if (!Start(params)) return -2;
    if (!sink.WaitEnd(timeout)) return -1;
    runner.StopHeartBeat();
    runner.Stop();
    return sink.status;
  }
  sim::FrfSequence& sequence() { return *sim.sequence; }
  FrfSimDrive sim;
  RecordingSink sink;
  CFrfTestRunner runner;
};

FrfTestParams Quick(int type = frf::kMechanical) {
  FrfTestParams p;
  p.runs = 1;
  p.testType = type;
  p.amplitude = 10;
  p.speed = 15;
  return p;
}

}  // namespace

TEST(FrfSequence, QuickTestMeasuresThePlantAndProposesItsResonance) {
  Harness h;
  ASSERT_TRUE(h.sim.opened);
  ASSERT_EQ(frf::kStatusDone, h.Run(Quick()));
  const auto results = h.runner.Results();
  const auto axis = h.runner.FrequencyAxis();
  ASSERT_EQ(1u, results.size());
  const frf::FltResultItem& r = results[0];
  EXPECT_EQ(2048, r.count);  // fs 8000: up to 4000 Hz
  EXPECT_TRUE(h.runner.Limit4000());
  EXPECT_EQ(8000, h.runner.SampleFrequency());
  EXPECT_EQ(3, h.sim.sequence->TestType());

  // Every block of the run was asked for, in order, as run 0.
  ASSERT_EQ(513u, h.sink.progress.size());
  for (int i = 0; i < 512; ++i) EXPECT_EQ(std::make_pair(i, 0), h.sink.progress[static_cast<size_t>(i + 1)]);

  // The proposed resonance lies within two bins of the model's peak.
  const sim::TwoMassPlant& plant = h.sim.sequence->Options().plant;
  const double bin = 8000.0 / 4096.0;
  int peak = 240;  // 469 Hz, past the anti-resonance
  for (int i = 0; i < r.count; ++i)
    if (axis[static_cast<size_t>(i)] > 450 && plant.GainDb(3, axis[static_cast<size_t>(i)]) > plant.GainDb(3, axis[static_cast<size_t>(peak)])) peak = i;
  const int proposed = frf::FirstResonance(axis.data(), r.gain.data(), r.count);
  EXPECT_NEAR(axis[static_cast<size_t>(peak)], proposed, 2 * bin);
  EXPECT_NEAR(600.0, proposed, 2 * bin);

  // The gain follows the model within 1.5 dB, away from the anti-resonance
  // notch (where the 1 % smoothing fills the dip) and below 3.5 kHz.
  double worst = 0.0;
  for (int i = 0; i < r.count; ++i) {
    const double f = axis[static_cast<size_t>(i)];
    if (f > 3500.0 || std::abs(f - plant.antiResonanceHz) < 40.0) continue;
    worst = std::max(worst, std::abs(r.gain[static_cast<size_t>(i)] - plant.GainDb(3, f)));
  }
  EXPECT_LT(worst, 1.5);

  // The run ended with the end registers, and the stop after it.
  EXPECT_EQ(0, h.sim.drive.Registers().Get16(0x3008));
  EXPECT_EQ(0, h.sim.drive.Registers().Get16(0x3036));
  EXPECT_EQ(40, h.sim.drive.Registers().Get16(0x3000));
}

TEST(FrfSequence, EachEndStatusByFaultInjection) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> inject;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"block read fails", [](Harness& h) { h.sim.drive.GetFaults().SetBlockFault(sim::BlockFault::ErrorWord, 10); },
       frf::kStatusCommunication, nullptr},
      {"segment status unreadable", [](Harness& h) { h.sim.drive.GetFaults().SetException(0x3037, 4, sim::Faults::kAlways, 0x03); },
       frf::kStatusCommunication, nullptr},
      {"amplitude write refused", [](Harness& h) { h.sim.drive.GetFaults().SetException(0x3039, 4); },
       frf::kStatusCommunication, nullptr},
      {"segment error bit", [](Harness& h) { h.sequence().SetFailure(sim::FrfFailure::SegmentError, 1); },
       frf::kStatusDriveError, nullptr},
      {"error word", [](Harness& h) { h.sequence().SetFailure(sim::FrfFailure::ErrorWord, 1); },
       frf::kStatusDriveError, nullptr},
      {"error word unreadable", [](Harness& h) { h.sim.drive.GetFaults().SetException(0x303B, 4); },
       frf::kStatusDriveError, nullptr},
      {"silent reference page", [](Harness& h) { h.sequence().SetFailure(sim::FrfFailure::ZeroReference, 2); },
       frf::kStatusBodeFailed, nullptr},
      {"sample frequency too low", [](Harness& h) { h.sim.drive.Registers().Set16(0x3033, 4000); },
       frf::kStatusInvalidData, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_TRUE(h.sim.opened);
    h.runner.m_pauses = {1, 0, 1, 1};
    c.inject(h);
    EXPECT_EQ(c.status, h.Run(Quick()));
    EXPECT_TRUE(h.runner.Results().empty());
  }
}

TEST(FrfSequence, OutOfRangeSettingsAreShownThenEndAsCommunicationFailure) {
  for (auto [amplitude, speed, text] : {std::tuple{151, 15, "电流幅值参数超限[0, 150]."},
                                        std::tuple{10, -101, "运动速度参数超限[-100, 100]."}}) {
    Harness h;
    FrfTestParams p = Quick();
    p.amplitude = amplitude;
    p.speed = speed;
    EXPECT_EQ(frf::kStatusCommunication, h.Run(p));
    ASSERT_EQ(1u, h.sink.messages.size());
    EXPECT_EQ(text, h.sink.messages[0]);
    EXPECT_TRUE(h.sim.Writes(0x3036).empty() || h.sim.Writes(0x3036) == std::vector<uint16_t>{0});
  }
}

TEST(FrfSequence, StartChecks) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> setup;
    bool starts;
    const char* message;
  };
  const Case cases[] = {
      {"ready", [](Harness&) {}, true, ""},
      {"not ready", [](Harness& h) { h.sim.drive.Registers().Set16(0x2028, 0x0000); }, false, "设备未准备好！"},
      {"enabled", [](Harness& h) { h.sim.drive.Registers().Set16(0x2028, 0x2000); }, false, "设备使能冲突！"},
      {"fault", [](Harness& h) { h.sim.drive.Registers().Set16(0x2028, 0x3000); }, false, "设备故障！"},
      {"status unreadable", [](Harness& h) { h.sim.drive.GetFaults().SetException(0x2028, 2); }, false, "设备通信已断开！"},
      {"start condition", [](Harness& h) { h.sequence().SetFailure(sim::FrfFailure::StartRefused); }, false, ""},
      {"start condition unreadable", [](Harness& h) { h.sim.drive.GetFaults().SetException(0x301C, 2); }, false, ""},
      {"test not supported", [](Harness& h) { h.sequence().SetFailure(sim::FrfFailure::NotSupported); }, false, ""},
      {"capability unreadable", [](Harness& h) { h.sim.drive.GetFaults().SetException(0x303C, 2); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_TRUE(h.sim.opened);
    c.setup(h);
    h.sim.drive.ClearRequestLog();
    std::string message;
    FrfTestParams p = Quick();
    ASSERT_EQ(c.starts, h.runner.PrepareStart(p, message));
    EXPECT_EQ(c.message, message);
    if (c.starts) {
      EXPECT_EQ(std::vector<uint16_t>{1}, h.sim.Writes(0x3042));
      EXPECT_EQ(std::vector<uint16_t>{3}, h.sim.Writes(0x3038));
    } else {
      EXPECT_FALSE(h.sim.AnyWrite());  // nothing is written before the checks passed
    }
  }
}

TEST(FrfSequence, StopDuringTheUploadEndsWithoutStatus) {
  Harness h;
  ASSERT_TRUE(h.Start(Quick()));
  // Wait until the upload is under way.
  const auto until = steady_clock::now() + seconds(10);
  while (steady_clock::now() < until) {
    {
      std::lock_guard lock(h.sink.m);
      if (h.sink.progress.size() > 40) break;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  h.runner.StopThreads();
  h.sim.drive.ClearRequestLog();
  h.runner.Stop();
  EXPECT_EQ(0, h.sink.ends);
  EXPECT_EQ(std::vector<uint16_t>{0}, h.sim.Writes(0x3008));
  EXPECT_EQ(std::vector<uint16_t>{0}, h.sim.Writes(0x3036));
  EXPECT_EQ(std::vector<uint16_t>{40}, h.sim.Writes(0x3000));
}

TEST(FrfSequence, FineTestUploadsFourRunsAndKeepsTheHeartBeat) {
  Harness h;
  h.runner.m_pauses = {1, 0, 1, 1};
  FrfTestParams p = Quick();
  p.runs = 4;
  ASSERT_EQ(frf::kStatusDone, h.Run(p, seconds(60)));
  EXPECT_EQ(4u, h.runner.Results().size());
  EXPECT_EQ(4, h.sim.sequence->RunsStarted());
  ASSERT_EQ(1u + 4 * 512, h.sink.progress.size());
  for (int k = 0; k < 4; ++k)
    for (int i : {0, 511}) EXPECT_EQ(std::make_pair(i, k), h.sink.progress[static_cast<size_t>(1 + 512 * k + i)]);
  EXPECT_GT(h.sim.Writes(0x3000).size(), 4u);  // the heart-beat went on during the runs
}

TEST(FrfSequence, DriveSimOptions) {
  struct Case {
    const char* opt;
    const char* value;
    bool ok;
  };
  sim::FrfOptions o;
  std::string error;
  for (const Case& c : {Case{"--frf-resonance", "750", true}, Case{"--frf-antiresonance", "420", true},
                        Case{"--frf-fs", "16000", true}, Case{"--frf-record-ms", "30", true},
                        Case{"--frf-fail", "error-word:2", true}, Case{"--frf-fail-run", "1", true},
                        Case{"--frf-resonance", "-5", false}, Case{"--frf-fs", "70000", false},
                        Case{"--frf-fail", "error-word:4", false}, Case{"--frf-fail", "melt", false},
                        Case{"--frf-damping", "x", false}, Case{"--frf-colour", "1", false}}) {
    EXPECT_TRUE(sim::FrfSequence::IsOption(c.opt));
    EXPECT_EQ(c.ok, sim::FrfSequence::ParseOption(c.opt, c.value, o, error)) << c.opt << " " << c.value;
  }
  EXPECT_EQ(750, o.plant.resonanceHz);
  EXPECT_EQ(420, o.plant.antiResonanceHz);
  EXPECT_EQ(16000, o.sampleFrequency);
  EXPECT_EQ(30, o.recordTime.count());
  EXPECT_EQ(sim::FrfFailure::ErrorWord, o.failure);
  EXPECT_EQ(2, o.failureSegment);
  EXPECT_EQ(1, o.failureRun);
  EXPECT_FALSE(sim::FrfSequence::IsOption("--fault"));
}
