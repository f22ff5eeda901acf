// The repeated sampling against the simulated drive: the series, its run
// files and loading them back, stopping, and the settling time of a
// simulated move.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "CRepeatSampler.h"
#include "PositioningTime.h"
#include "ScopeSimFixture.h"

namespace fs = std::filesystem;

namespace {
constexpr int kCommandCode = 200;
constexpr int kDeviationCode = 201;

class RepeatSamplerSimTest : public ScopeSimFixture {
 protected:
  sim::ScopeSimOptions simOptions() override {
    sim::ScopeSimOptions o;
    o.speed = 0;  // every capture completes at once
    o.points = 2048;
    o.seriesShift = 37;
    o.moveCommandCode = kCommandCode;
    o.moveDeviationCode = kDeviationCode;
    o.stuck = stuck;
    return o;
  }
  void SetUp() override {
    ScopeSimFixture::SetUp();
    folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/series-" +
             std::to_string(getpid()) + "-" + std::to_string(portNumber) + "/MultiSampSData";
    fs::remove_all(fs::path(folder).parent_path());
    fs::create_directories(folder);
    std::ofstream(folder + "/old.csv") << "left from before\n";
  }
  SeriesSettings Settings(std::array<int, 4> codes, int count) {
    SeriesSettings s;
    for (size_t k = 0; k < 4; ++k) s.setup.channels[k] = Channel(codes[k], 1, 1.0, "CH" + std::to_string(codes[k]));
    s.block = {10, 1, ChannelWord(codes[0], codes[1]), ChannelWord(codes[2], codes[3]), 0x0000, 0x12345, 0x0203,
               -70000, 0, 100, 1};
    s.count = count;
    s.scopePoints = 2048;
    s.pauseMs = 1000;
    s.folder = folder;
    return s;
  }
  struct Seen {
    std::mutex m;
    std::vector<SeriesRun> runs;
    std::vector<std::string> messages;
    int ended = -1;
  };
  CRepeatSampler::Callbacks Report(Seen& seen) {
    return {{},
            [&seen](const SeriesRun& r) { std::lock_guard<std::mutex> g(seen.m); seen.runs.push_back(r); },
            [&seen](const std::string& t) { std::lock_guard<std::mutex> g(seen.m); seen.messages.push_back(t); },
            [&seen](int n) { std::lock_guard<std::mutex> g(seen.m); seen.ended = n; }};
  }
  static bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    for (int i = 0; i < ms / 10; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(10)))
      if (done()) return true;
    return done();
  }
  std::vector<std::string> Files() {
    std::vector<std::string> f;
    for (auto& e : fs::directory_iterator(folder)) f.push_back(e.path().string());
    std::sort(f.begin(), f.end());
    return f;
  }
  bool stuck = false;
  std::string folder;
};
}  // namespace

TEST_F(RepeatSamplerSimTest, ThreeRunsThreeFilesAndLoadingThemBack) {
  Seen seen;
  CRepeatSampler sampler(scope, Report(seen));
  sampler.Start(Settings({131, 132, 1, 2}, 3));
  ASSERT_TRUE(WaitFor([&] { std::lock_guard<std::mutex> g(seen.m); return seen.ended >= 0; }));
  EXPECT_EQ(3, seen.ended);
  EXPECT_TRUE(seen.messages.empty()) << seen.messages.front();
  ASSERT_EQ(3u, seen.runs.size());

  // The set-up went to the protocol's registers, levels as 32 bits.
  auto& regs = drive.Registers();
  EXPECT_EQ(0x12345u, regs.Get32(scopereg::kLevelA));
  EXPECT_EQ(0x0203, regs.Get16(scopereg::kTriggerB));
  EXPECT_EQ(static_cast<uint32_t>(-70000), regs.Get32(scopereg::kLevelB));
  EXPECT_EQ(100, regs.Get16(scopereg::kDepth));

  // The upload follows the drive's sample memory: 2048 points give 512 values.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<int>(i + 1), seen.runs[i].number);
    EXPECT_EQ(512u, seen.runs[i].samples.values[0].size());
    EXPECT_EQ(512u, seen.runs[i].samples.di.size());
  }
  // New data each run.
  EXPECT_NE(seen.runs[0].samples.values[1], seen.runs[1].samples.values[1]);

  const auto files = Files();
  ASSERT_EQ(3u, files.size()) << "the old file is gone, one file per run";
  for (const auto& r : seen.runs) EXPECT_TRUE(fs::exists(r.path)) << r.path;

  std::array<CChannelInfo, 4> channels;
  for (size_t k = 0; k < 4; ++k) channels[k] = seen.runs[0].setup.channels[k];
  std::vector<SeriesRun> loaded;
  double period = 0;
  ASSERT_TRUE(LoadRunFiles(files, channels, loaded, &period));
  ASSERT_EQ(3u, loaded.size());
  EXPECT_NEAR(0.125, period, 1e-9);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen.runs[i].time, loaded[i].time);
    EXPECT_EQ(seen.runs[i].samples.di, loaded[i].samples.di);
    ASSERT_EQ(seen.runs[i].samples.values[1].size(), loaded[i].samples.values[1].size());
    for (size_t j = 0; j < loaded[i].samples.values[1].size(); ++j)
      ASSERT_NEAR(seen.runs[i].samples.values[1][j], loaded[i].samples.values[1][j], 1e-3);
  }

  // A broken second file: run 1 stays, the third is not read.
  std::ofstream(files[1], std::ios::trunc) << "not a run file\r\n";
  loaded.clear();
  std::string failed;
  EXPECT_FALSE(LoadRunFiles(files, channels, loaded, nullptr, &failed));
  EXPECT_EQ(1u, loaded.size());
  EXPECT_EQ(files[1], failed);
}

TEST_F(RepeatSamplerSimTest, ChannelOneOffTheLongestSeriesSetsTheRows) {
  Seen seen;
  CRepeatSampler sampler(scope, Report(seen));
  auto s = Settings({0, 132, 1, 2}, 1);
  sampler.Start(s);
  ASSERT_TRUE(WaitFor([&] { std::lock_guard<std::mutex> g(seen.m); return seen.ended >= 0; }));
  ASSERT_EQ(1u, seen.runs.size());
  EXPECT_EQ(512, seen.runs[0].Length());
  std::vector<SeriesRun> loaded;
  std::array<CChannelInfo, 4> channels = s.setup.channels;
  ASSERT_TRUE(LoadRunFiles({seen.runs[0].path}, channels, loaded));
  EXPECT_EQ(512u, loaded[0].samples.values[1].size());
  EXPECT_EQ(seen.runs[0].samples.dout, loaded[0].samples.dout);
}

class StuckSamplerTest : public RepeatSamplerSimTest {
 protected:
  void SetUp() override {
    stuck = true;
    RepeatSamplerSimTest::SetUp();
  }
};

TEST_F(StuckSamplerTest, StopDuringTheWaitJoinsTheWorkerAndReportsNothing) {
  Seen seen;
  auto sampler = std::make_unique<CRepeatSampler>(scope, Report(seen));
  sampler->Start(Settings({131, 132, 1, 2}, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(sampler->IsRunning());
  const auto t0 = std::chrono::steady_clock::now();
  sampler.reset();  // what closing the dialog does
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_TRUE(seen.runs.empty());
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(-1, seen.ended);
  EXPECT_TRUE(Files().empty()) << "the run folder is emptied at the start";
}

TEST_F(RepeatSamplerSimTest, SettlingTimeOfASimulatedMove) {
  Seen seen;
  CRepeatSampler sampler(scope, Report(seen));
  auto s = Settings({kCommandCode, kDeviationCode, 1, 2}, 1);
  sampler.Start(s);
  ASSERT_TRUE(WaitFor([&] { std::lock_guard<std::mutex> g(seen.m); return seen.ended >= 0; }));
  ASSERT_EQ(1u, seen.runs.size());
  const SeriesRun& run = seen.runs[0];
  PositioningInputs in;
  in.dataPresent = true;
  in.doFunctionOptions = std::vector<std::pair<int, std::string>>{{11, "11-定位完成"}};
  in.doBits = {{0, "DO1 定位完成"}, {1, "DO2 运行中"}};
  in.doWords = run.samples.dout;
  in.channelByCode = [&](int code) -> const std::vector<double>* {
    if (code == kPositionCommandCode) return &run.samples.values[0];
    if (code == kPositionDeviationCode) return &run.samples.values[1];
    return nullptr;
  };
  in.intervalMultiplier = 1;
  in.basePeriodMs = 0.125;
  std::string settling = "--", deviation = "--";
  MeasurePositioningTime(in, settling, deviation);
  // In position ten samples after the move ends; the deviation is 10 there.
  EXPECT_EQ("1.250", settling);
  EXPECT_EQ("10.000", deviation);
}
