#include <algorithm>

#include "ETune.h"
#include "InertiaIdentify.h"
#include "NotNumberTexts.h"
#include "ManualTune.h"
#include "ProtectedAccess.h"
#include "STune.h"
#include "TuneLimit.h"
#include "TuneResult.h"
#include "TuningSimFixture.h"

using Regs = std::vector<uint16_t>;
using Vals = std::vector<uint32_t>;

// ---- manual test ---------------------------------------------------------

TEST_F(TuningSim, ManualTorqueRunWritesScaledCommandThenModes) {
  drive.Registers().Set16(0x0400, 0);
  drive.Registers().Set16(0x0507, 4);
  ManualTuneSession s(target, prompts);
  s.Open();
  ASSERT_EQ(Vals{kProtectedAccessUnlockValue}, Writes(kProtectedAccessRegister));
  drive.ClearRequestLog();
  s.modeIndex = 2;
  s.amplitude = "12.37";
  s.offset = "-3.27";
  s.frequency = "5";
  s.RunOrStop();
  EXPECT_TRUE(s.running);
  EXPECT_EQ((Regs{0x0533, 0x0535, 0x0534, 0x0400, 0x0507, 0x0532}), WrittenRegisters());
  EXPECT_EQ(Vals{5}, Writes(0x0533));
  EXPECT_EQ(Vals{static_cast<uint16_t>(-32)}, Writes(0x0535));
  EXPECT_EQ(Vals{123}, Writes(0x0534));
  EXPECT_EQ(Vals{2}, Writes(0x0400));
  EXPECT_EQ(Vals{3}, Writes(0x0532));
  // A fault seen by the status poll stops the test and restores what was read.
  drive.ClearRequestLog();
  polledState = 3;
  s.FaultWatch();
  EXPECT_FALSE(s.running);
  EXPECT_EQ((Regs{0x0532, 0x0400, 0x0507}), WrittenRegisters());
  EXPECT_EQ(Vals{0}, Writes(0x0400));
  EXPECT_EQ(Vals{4}, Writes(0x0507));
  EXPECT_EQ(std::vector<std::string>{"设备故障！"}, Messages());
}

TEST_F(TuningSim, ManualUnitTextsFollowTheDriveAndTheProgram) {
  const struct {
    bool linear, linearSpeedUnit;
    const char* speed;
  } cases[] = {{false, true, "rpm"}, {true, true, "mm/s"}, {true, false, "rpm"}};
  for (const auto& c : cases) {
    TuneDrive d = target;
    d.linear = c.linear;
    ManualTuneVariant v;
    v.linearSpeedUnit = c.linearSpeedUnit;
    ManualTuneSession s(d, prompts, v);
    EXPECT_EQ(s.UnitText(0), "编码器单位");
    EXPECT_EQ(s.UnitText(1), c.speed) << c.linear << c.linearSpeedUnit;
    EXPECT_EQ(s.UnitText(2), "%");
  }
}

TEST_F(TuningSim, ManualStepSpeedAndRefusals) {
  ManualTuneSession s(target, prompts);
  s.modeIndex = 1;
  s.SetType(1);
  s.amplitude = "12";
  polledState = 4;
  s.RunOrStop();
  EXPECT_TRUE(WrittenRegisters().empty());
  polledState = 1;
  s.RunOrStop();
  EXPECT_EQ(Vals{0}, Writes(0x0533));
  EXPECT_EQ(Vals{0}, Writes(0x0535));
  EXPECT_EQ(Vals{12}, Writes(0x0534));
  EXPECT_EQ(Vals{0}, Writes(0x0400));
  // The button stops without restoring.
  drive.ClearRequestLog();
  s.RunOrStop();
  EXPECT_EQ(Regs{0x0532}, WrittenRegisters());
  EXPECT_EQ("设备未准备好！", Messages().at(0));
}

// A command field whose text is not wholly one number of its kind is refused
// by name, and neither the apply's download nor a run writes anything: no
// leading number, no 0 in its place. The torque fields take decimals (as
// tenths), the others integers only.
TEST_F(TuningSim, ManualCommandFieldsNotNumbersOfTheirKindSendNothing) {
  using Field = ManualTuneSession::Field;
  std::vector<std::string> noInteger = TextsThatAreNoDecimal();
  noInteger.insert(noInteger.end(), {"12.5", "1e2", "2147483648", "-2147483649"});
  std::vector<std::string> noTenths = TextsThatAreNoDecimal();
  noTenths.insert(noTenths.end(), {"214748364.8", "-214748364.9"});
  struct Case {
    const char* name;
    int mode;
    Field field;
    const std::vector<std::string>* texts;
  };
  const Case cases[] = {
      {"频率, position", 0, Field::kFrequency, &noInteger}, {"频率, torque", 2, Field::kFrequency, &noInteger},
      {"幅值, speed", 1, Field::kAmplitude, &noInteger},    {"偏置, position", 0, Field::kOffset, &noInteger},
      {"幅值, torque", 2, Field::kAmplitude, &noTenths},    {"偏置, torque", 2, Field::kOffset, &noTenths},
  };
  for (const Case& c : cases) {
    for (const std::string& text : *c.texts) {
      ManualTuneSession s(target, prompts);
      s.modeIndex = c.mode;
      std::string& field = c.field == Field::kFrequency ? s.frequency
                           : c.field == Field::kAmplitude ? s.amplitude
                                                          : s.offset;
      field = text;
      const auto refused = s.Refused(false);
      ASSERT_TRUE(refused) << c.name << " \"" << text << "\"";
      EXPECT_EQ(refused->field, c.field) << c.name << " \"" << text << "\"";
      EXPECT_EQ(refused->decimal, c.texts == &noTenths) << c.name << " \"" << text << "\"";
      EXPECT_FALSE(s.Download()) << c.name << " \"" << text << "\"";
      EXPECT_TRUE(WrittenRegisters().empty()) << c.name << " \"" << text << "\"";
    }
  }
  // A run with a refused field writes nothing either.
  ManualTuneSession s(target, prompts);
  s.amplitude = "12abc";
  s.RunOrStop();
  EXPECT_FALSE(s.running);
  EXPECT_TRUE(WrittenRegisters().empty());
  // A step sends neither frequency nor offset: their texts do not count.
  s.SetType(1);
  s.frequency = "abc";
  s.offset = "nan";
  s.amplitude = " -7 ";
  EXPECT_FALSE(s.Refused(false));
  ASSERT_TRUE(s.Download());
  EXPECT_EQ((Regs{0x0533, 0x0535, 0x0534}), WrittenRegisters());
  EXPECT_EQ(Vals{static_cast<uint16_t>(-7)}, Writes(0x0534));
}

TEST_F(TuningSim, ManualRestoreWritesOnlyWhatWasSaved) {
  connected = false;
  ManualTuneSession s(target, prompts);
  s.Open();
  EXPECT_EQ(std::vector<std::string>{"设备离线"}, Messages());
  EXPECT_FALSE(s.savedMode);
  s.StopAndRestore();
  EXPECT_EQ(Regs{0x0532}, WrittenRegisters());
}

TEST_F(TuningSim, ManualDownloadFailureStopsTheRun) {
  drive.GetFaults().SetException(0x0534, 4);
  ManualTuneSession s(target, prompts);
  s.RunOrStop();
  EXPECT_FALSE(s.running);
  EXPECT_TRUE(Writes(0x0532).empty());
  EXPECT_EQ(std::vector<std::string>{"下载指令参数失败"}, Messages());
}

// ---- automatic tuning ----------------------------------------------------

class ETuneSim : public TuningSim {
 protected:
  // Stages long enough that a poll pass slowed by a busy machine still sees
  // each of them, and a drive watchdog that a late keep-alive does not trip.
  static constexpr int kStageMs = 400;
  static constexpr int kWatchdogMs = 1500;
  sim::TuningOptions Options() override {
    sim::TuningOptions o;
    o.stageMs = kStageMs;
    o.watchdogMs = kWatchdogMs;
    return o;
  }
  void Handle(ETuneSession& s, int m, int64_t w) {
    if (m == ETuneSession::kProgress) s.OnProgress(static_cast<int>(w));
    if (m == ETuneSession::kStopped) s.OnStopped(static_cast<int>(w));
    if (m == ETuneSession::kPosition) s.OnPosition(w);
  }
  // Opens the page's session and starts a run between two set limits.
  void StartRun(ETuneSession& s) {
    s.Open();
    s.positiveLimit = 1000;
    s.negativeLimit = -1000;
    s.acceleration = 100;
    s.StartStop();
  }
};

TEST_F(ETuneSim, RunCompletesAndAcceptShowsTheAfterValues) {
  TuneResultTable table;
  table.groups.push_back(CGroupTune{"速度环", {{"P0600", "", "", ""}, {"P0601", "", "", ""}, {"P0602", "", "", ""}}});
  TuneDrive d = target;
  d.readParamText = [this](const std::string& code, std::string& text, int tries) {
    uint32_t v = 0;
    if (!oper.ReadRegister16(static_cast<uint16_t>(std::stoi(code.substr(1), nullptr, 16)), v, tries)) return false;
    text = std::to_string(v);
    return true;
  };
  ETuneVariant variant;
  variant.readBefore = [&] { return table.ReadValuesBefore(d); };
  variant.readAfter = [&] { return table.ReadValuesAfter(d); };
  ETuneSession s(d, prompts, post, variant);
  Polled(s);
  s.Open();
  EXPECT_EQ(600, s.speed);  // min(3000 / 2, 600)
  // Limits 0 and 0 refuse the start.
  s.StartStop();
  EXPECT_EQ(0, s.state);
  EXPECT_EQ("正极限位置必须大于负极限位置，请点击‘极限位置设定’按钮进行极限位置重新设定！", Messages().at(0));
  s.positiveLimit = 1000;
  s.negativeLimit = -1000;
  s.acceleration = 100;
  s.scene = 1;
  s.responseLevel = 2;
  drive.ClearRequestLog();
  s.StartStop();
  ASSERT_EQ(1, s.state);
  Regs head = WrittenRegisters();
  head.resize(6);
  EXPECT_EQ((Regs{0x3020, 0x301E, 0x301F, 0x3022, 0x3023, 0x3023}), head);
  EXPECT_EQ(Vals{166}, Writes(0x301F));
  EXPECT_EQ(Vals{129}, Writes(0x3022));
  EXPECT_EQ("100", table.groups[0].items[0].before);
  std::vector<int> progress;
  ASSERT_TRUE(Pump([&](int m, int64_t w, int64_t) {
    Handle(s, m, w);
    if (m == ETuneSession::kProgress) progress.push_back(s.progress);
  }, [&] { return s.state == 2; }, 20000));
  EXPECT_EQ(100, s.progress);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NE(progress.end(), std::find(progress.begin(), progress.end(), 50));
  // The keep-alive counter rolls on between writes.
  const Vals counter = Writes(0x3006);
  ASSERT_GE(counter.size(), 3u);
  for (size_t i = 1; i < counter.size(); ++i) EXPECT_EQ((counter[i - 1] + 1) % 0xFFFF, counter[i]);
  s.fineFactor = 90;
  s.SetFineFactor();
  EXPECT_EQ(Vals{90}, Writes(0x3021));
  s.StartStop();  // accept
  EXPECT_EQ(0, s.state);
  EXPECT_EQ(Vals{2}, Writes(0x3023).empty() ? Vals{} : Vals{Writes(0x3023).back()});
  EXPECT_FALSE(s.ProgressRunning());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::to_string(sim::kTunedGainValues[i]), table.groups[0].items[i].autoTuned);
    EXPECT_EQ(table.groups[0].items[i].autoTuned, table.groups[0].items[i].manual);
    EXPECT_EQ("100", table.groups[0].items[i].before);
  }
  drive.ClearRequestLog();
  s.Close();
  EXPECT_EQ(Vals{0}, Writes(0x3023));
}

TEST_F(ETuneSim, AReportOfTheLastPassAfterAnAbortLeavesTheRunEnded) {
  ETuneSession s(target, prompts, post);
  Polled(s);
  StartRun(s);
  ASSERT_EQ(1, s.state);
  ASSERT_TRUE(Pump([&](int m, int64_t w, int64_t) { Handle(s, m, w); }, [&] { return s.progress >= 30; }, 20000));
  s.StartStop();  // abort
  ASSERT_EQ(0, s.state);
  EXPECT_EQ(Vals{0}, Writes(0x3023).empty() ? Vals{} : Vals{Writes(0x3023).back()});
  // Whatever the worker posted before it ended, and a stage report as late as it can come.
  Pump([&](int m, int64_t w, int64_t) { Handle(s, m, w); }, [] { return false; }, 300);
  s.OnProgress(5);
  EXPECT_EQ(0, s.state);
  EXPECT_EQ(0, s.progress);
}

// A drive that reports a stage other than 7 after completing: the page
// shows the run going again, and the button aborts it instead of accepting
// gains the drive is still changing.
class ETuneRetuneSim : public ETuneSim {
 protected:
  sim::TuningOptions Options() override {
    sim::TuningOptions o = ETuneSim::Options();
    o.retuneAfterMs = 500;
    return o;
  }
};

TEST_F(ETuneRetuneSim, AStageAfterCompletionReturnsThePageToTuning) {
  ETuneSession s(target, prompts, post);
  Polled(s);
  StartRun(s);
  ASSERT_EQ(1, s.state);
  const auto handle = [&](int m, int64_t w, int64_t) { Handle(s, m, w); };
  ASSERT_TRUE(Pump(handle, [&] { return s.state == 2; }, 20000));
  EXPECT_EQ(100, s.progress);
  ASSERT_TRUE(Pump(handle, [&] { return s.state != 2; }, 20000)) << "the stage 5 after completion was dropped";
  EXPECT_EQ(1, s.state);
  EXPECT_EQ(80, s.progress);
  EXPECT_TRUE(s.ProgressRunning());
  drive.ClearRequestLog();
  s.StartStop();  // now an abort
  EXPECT_EQ(0, s.state);
  EXPECT_EQ(Vals{0}, Writes(0x3023));
  EXPECT_FALSE(sequence->TuningRunning());
}

TEST_F(ETuneSim, RangeChecksAndModeWord) {
  ETuneSession s(target, prompts, post);
  Polled(s);
  s.Open();
  s.positiveLimit = 10;
  s.speed = 0;
  s.StartStop();
  s.speed = 300;
  s.acceleration = 3000;
  s.UpdateAccLimit();
  EXPECT_EQ(1500, s.accLimit);
  EXPECT_EQ(1500, s.acceleration);
  EXPECT_EQ("最大运行速度超限[1, 3000]", Messages().at(0));
  EXPECT_TRUE(WrittenRegisters().empty());
  s.scene = 0;
  s.responseLevel = 1;  // the radio checked at start-up
  EXPECT_EQ(0x40, s.ModeWord());
}

// Drive outcomes during a run: fault, emergency stop, link loss.
TEST_F(ETuneSim, RunEndsOnFaultEmergencyStopAndLinkLoss) {
  const struct {
    int reason;
    const char* text;
  } kCases[] = {{1, "设备故障"}, {2, "设备急停"}, {3, "通信已断开"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    drive.Registers().Set16(0x2028, 0x1000);
    drive.Registers().Set16(0x2002, 0);
    connected = true;
    {
      std::lock_guard<std::mutex> g(lock);
      messages.clear();
      posts.clear();
    }
    ETuneSession s(target, prompts, post);
    Polled(s);
    s.Open();
    s.positiveLimit = 10;
    s.StartStop();
    ASSERT_EQ(1, s.state);
    drive.ClearRequestLog();
    if (c.reason == 1) drive.Registers().Set16(0x2028, 0x3000);
    if (c.reason == 2) drive.Registers().Set16(0x2002, 1);
    if (c.reason == 3) connected = false;
    ASSERT_TRUE(Pump([&](int m, int64_t w, int64_t) {
      if (m == ETuneSession::kStopped) s.OnStopped(static_cast<int>(w));
    }, [&] { return s.state == 0; }, 20000));
    EXPECT_EQ(std::vector<std::string>{c.text}, Messages());
    EXPECT_TRUE(Writes(0x3023).empty());  // nothing written on the way out
    drive.Registers().Set16(0x2028, 0x1000);
    s.Close();
  }
}

// The drive stops tuning when the keep-alive counter stops changing.
TEST_F(ETuneSim, DriveWatchdogStopsTuningWithoutKeepAlive) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(1, oper.WriteRegister16(0x3023, 1, 10));
  uint32_t stage = 0;
  ASSERT_EQ(1, oper.ReadRegister16(0x3024, stage, 10));
  EXPECT_EQ(1u, stage);
  // Polled without keep-alive, the stage drops to 0 once the watchdog time
  // has gone by, and not before.
  const auto end = start + std::chrono::seconds(20);
  while (stage != 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(1, oper.ReadRegister16(0x3024, stage, 10));
  }
  EXPECT_EQ(0u, stage);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWatchdogMs));
  EXPECT_TRUE(sequence->WatchdogTripped());
}

// ---- travel limits -------------------------------------------------------

TEST_F(TuningSim, TravelLimitJogMovesAndApplies) {
  TuneLimitSession s(target, prompts, post);
  Polled(s, TuneLimitSession::kStopped);
  s.Open();
  EXPECT_EQ(3000, s.speedLimit);
  s.jogSpeed = 60;
  s.jogAcceleration = 50;
  drive.ClearRequestLog();
  s.Servo();
  ASSERT_TRUE(s.servoOn);
  EXPECT_EQ(1, jogActive.load());
  Regs on = WrittenRegisters();
  on.resize(8);
  EXPECT_EQ((Regs{0x3009, 0x300A, 0x300B, 0x300C, 0x301D, 0x3001, 0x3000, 0x3008}), on);
  EXPECT_EQ(Vals{833}, Writes(0x300A));
  auto handle = [&](int m, int64_t w, int64_t l) {
    if (m == TuneLimitSession::kPosition) s.OnPosition(w);
    if (m == TuneLimitSession::kLimit) s.OnLimit(static_cast<int>(w), l);
    if (m == TuneLimitSession::kStopped) s.OnStopped(static_cast<int>(w));
  };
  s.Press(1);
  ASSERT_TRUE(Pump(handle, [&] { return s.currentPosition > 500; }));
  s.Release();
  s.Apply(true);
  EXPECT_EQ(std::to_string(s.currentPosition), s.positiveText);
  EXPECT_FALSE(s.Ok(s.positiveText, s.negativeText));
  EXPECT_EQ("正负极限位置未设定！", Messages().back());
  s.Press(2);
  ASSERT_TRUE(Pump(handle, [&] { return s.currentPosition < -500; }));
  s.Release();
  s.Apply(false);
  EXPECT_GT(s.positiveLimit, s.negativeLimit);
  EXPECT_TRUE(s.Ok(s.positiveText, s.negativeText));
  s.Close();
  EXPECT_EQ(0, jogActive.load());
  EXPECT_EQ(40u, Writes(0x3000).back());
  int32_t stored = 0;
  uint32_t raw = 0;
  ASSERT_EQ(1, oper.ReadRegister32(0x300E, raw, 0, 10));
  stored = static_cast<int32_t>(raw);
  EXPECT_EQ(s.positiveLimit, stored);
}

TEST_F(TuningSim, TravelLimitRefusalsAndSameLimitTwice) {
  TuneLimitSession s(target, prompts, post);
  Polled(s, TuneLimitSession::kStopped);
  drive.Registers().Set16(0x0011, 800);
  s.Open();
  s.jogSpeed = 1000;
  s.Servo();
  EXPECT_EQ("JOG速度超限[1, 800]", Messages().at(0));
  EXPECT_TRUE(WrittenRegisters().empty());
  s.jogSpeed = 200;
  s.jogAcceleration = 3000;
  s.UpdateAccLimit();
  EXPECT_EQ(1000, s.jogAcceleration);
  s.Apply(true);
  s.Apply(false);
  EXPECT_FALSE(s.Ok(s.positiveText, s.negativeText));
  EXPECT_EQ("正极限位置必须大于负极限位置。", Messages().back());
}

// ---- response level ------------------------------------------------------

TEST_F(TuningSim, ResponseLevelSceneSetAndFinish) {
  drive.Registers().Set16(0x1A00, 3);
  STuneSession s(target, prompts, post);
  Polled(s);
  s.Open();
  EXPECT_FALSE(s.groupEnabled);
  s.SelectScene(1);
  EXPECT_TRUE(s.groupEnabled);
  s.level = 40;
  s.Step(1);
  EXPECT_EQ(40, s.level);
  s.level = 22;
  s.SetLevel();
  EXPECT_EQ((Vals{5, 5}), Writes(0x1A00));
  EXPECT_EQ(Vals{22}, Writes(0x1A01));
  ASSERT_TRUE(Pump([&](int m, int64_t w, int64_t) {
    if (m == STuneSession::kLevel) s.OnLevel(static_cast<int>(w));
  }, [&] { return s.realTimeLevel == 22; }));
  s.Finish();
  EXPECT_EQ(0u, Writes(0x1A00).back());
  EXPECT_FALSE(s.groupEnabled);
  EXPECT_EQ((std::vector<std::string>{"响应等级更新成功！", "调整结束"}), Messages());
  s.Close();
}

// ---- inertia -------------------------------------------------------------

// The ratio's fraction below a hundredth is dropped from the decimal value
// as shown or typed; a hundredth written as such never loses a unit to its
// binary image (0.29 x 100 is 28.999... in binary).
TEST(InertiaRounding, DownloadTruncatesTheDecimalValue) {
  EXPECT_EQ(325, InertiaSession::RatioWord(3.257));
  EXPECT_EQ(356, InertiaSession::RatioWord(3.56));
  EXPECT_EQ(29, InertiaSession::RatioWord(0.29));
  EXPECT_EQ(0, InertiaSession::RatioWord(0.005));
  EXPECT_EQ(655, InertiaSession::RatioWord(6.559));
}

TEST_F(TuningSim, InertiaEstimateConvergesAndDownloads) {
  InertiaSession s(target, prompts, post);
  Polled(s, InertiaSession::kStopped);
  s.Open();
  EXPECT_EQ(1000, s.speedLimit);  // 0x0012 reads 3000, never above 1000
  s.Servo();
  ASSERT_TRUE(s.servoOn);
  EXPECT_EQ((Vals{2}), Writes(0x1A05));
  s.Press(1);
  auto handle = [&](int m, int64_t w, int64_t) {
    if (m == InertiaSession::kStopped) s.OnStopped(static_cast<int>(w));
  };
  ASSERT_TRUE(Pump(handle, [&] { return s.ratio.load() > 3.5599; }));
  const Vals words = Writes(0x200A);
  EXPECT_NE(words.end(), std::find(words.begin(), words.end(), 17u));
  s.Release();
  ASSERT_TRUE(Pump(handle, [&] { return !Writes(0x200A).empty() && Writes(0x200A).back() == 1; }));
  s.Servo();
  EXPECT_EQ(65u, Writes(0x200A).back());
  drive.ClearRequestLog();
  s.Download();
  EXPECT_EQ(Vals{356}, Writes(0x060A));
  EXPECT_EQ("惯量比更新成功！", Messages().back());
}

TEST_F(TuningSim, InertiaRefusedByOnlineIdentificationAndRanges) {
  drive.Registers().Set16(0x1A03, 1);
  InertiaSession s(target, prompts, post);
  Polled(s, InertiaSession::kStopped);
  s.Open();
  s.maxSpeed = 1200;
  s.Servo();
  EXPECT_EQ("驱动器已开启在线惯量辨识模式，如需进行离线惯量辨识，请先关闭在线惯量辨识（P1A03=0）!", Messages().at(0));
  drive.Registers().Set16(0x1A03, 0);
  s.Servo();
  EXPECT_EQ("最大速度超限[100, 1000]", Messages().at(1));
  EXPECT_TRUE(WrittenRegisters().empty());
}

// The simulated drive's strikes end the estimation with outcome 2.
class InertiaStrike : public TuningSim {
  sim::TuningOptions Options() override {
    sim::TuningOptions o;
    o.estopAfterMs = 300;
    return o;
  }
};

TEST_F(InertiaStrike, EmergencyStopEndsTheEstimation) {
  InertiaSession s(target, prompts, post);
  Polled(s, InertiaSession::kStopped);
  s.Open();
  s.Servo();
  ASSERT_TRUE(s.servoOn);
  ASSERT_TRUE(Pump([&](int m, int64_t w, int64_t) {
    if (m == InertiaSession::kStopped) s.OnStopped(static_cast<int>(w));
  }, [&] { return !s.servoOn; }));
  EXPECT_EQ("设备急停", Messages().back());
  EXPECT_EQ(65u, Writes(0x200A).back());
}
