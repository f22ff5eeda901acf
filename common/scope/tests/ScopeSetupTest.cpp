// Trigger and interval settings, the set-up collection and read-back, and
// the register sequences of arming and streaming, against a drive access in
// memory.
#include <gtest/gtest.h>

#include "ScopeRegisters.h"
#include "ScopeSetup.h"
#include "ScopeTestSupport.h"
#include "ScopeTexts.h"
#include "ScopeTriggerSettings.h"

#include <cmath>
#include <functional>
#include <optional>

namespace {

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBuildLanguage();
    connected = true;
    mem = MemoryDrive{};
    mem.regs[scopereg::kStatus] = 0x0004;
    drive.access = &mem;
    drive.connected = [this] { return connected; };
    drive.lastError = [] { return 4098; };
    card.channels = {Channel(133, 1, 0.1), Channel(0), Channel(1), Channel(2)};
    card.interval = 4;
    card.basePeriodMs = 0.0625;
    card.trigger.sourceA = 1;
    card.trigger.conditionA = 0;
    card.trigger.levelA = 1.26;
  }
  MemoryDrive mem;
  ScopeDrive drive;
  bool connected = true;
  ScopeCardState card;
};

}  // namespace

TEST(TriggerSettings, LevelsDepthsSourcesAndTexts) {
  CChannelInfo p1 = Channel(133, 1, 0.1), p0 = Channel(134, 1, 1.0), milli = Channel(135, 1, 0.001);
  const std::array<const CChannelInfo*, 4> ch = {&p1, &p0, nullptr, &milli};
  // The raw level: level / scale, half of the scale factor added away from
  // zero, truncated toward zero; no source, or a channel without entry,
  // gives none (the record keeps the caller's level).
  struct Level {
    double level;
    int source;
    std::optional<int64_t> raw;
  } levels[] = {{0.0017, 4, 1},  {12.36, 1, 123}, {-12.36, 1, -123}, {1.26, 1, 12},         {1.24, 1, 12},
                {2.5, 2, 3},     {-2.5, 2, -3},   {2.4, 2, 2},       {7.9, 16, 7},          {-7.9, 33, -7},
                {5.0, 0, {}},    {5.0, 3, {}},    {1e300, 16, {}},   {std::nan(""), 1, {}}};
  for (const Level& l : levels) EXPECT_EQ(l.raw, RawTriggerLevel(l.level, l.source, ch)) << l.level << "@" << l.source;

  EXPECT_EQ(300, PreTriggerDepth(4096, 30, false));
  EXPECT_EQ(0, PreTriggerDepth(4096, 30, true));
  EXPECT_EQ(30, PreTriggerPercent(4096, 300));
  EXPECT_EQ(0, PreTriggerPercent(3000, 300));  // below 4000 points: no division by zero
  EXPECT_TRUE(IsTriggerAbsent(0, 0, 5));
  EXPECT_FALSE(IsTriggerAbsent(1, 1, 0));
  EXPECT_TRUE(IsTriggerAbsent(2, 1, 0));

  TriggerInputs in;
  in.channels = ch;
  in.logic = 2, in.sourceA = 1, in.levelA = 1.0, in.sourceB = 0;
  CTriggerSetting t;
  t.levelB = 99;
  ASSERT_TRUE(BuildTriggerSetting(in, t));
  EXPECT_EQ(10, t.levelA);
  EXPECT_EQ(99, t.levelB) << "no source B: the caller's level stays";
  in.sourceA = 3, in.levelA = 4.0, t.levelA = 77;
  ASSERT_TRUE(BuildTriggerSetting(in, t));
  EXPECT_EQ(77, t.levelA) << "channel 3 has no entry: the caller's level stays";
  in.sourceA = 1, in.levelA = 1.0;
  EXPECT_EQ(0, t.depth);  // "A or B" with B absent is no trigger
  in.prePercent = 101;
  EXPECT_FALSE(BuildTriggerSetting(in, t));

  CChannelInfo di = Channel(1), code0 = Channel(0);
  const auto items = BuildTriggerSources(true, {&p1, &di, &code0, &p0}, {"DI1", "DI2"}, {"DO1"});
  std::vector<std::pair<std::string, int>> got;
  for (const auto& i : items) got.emplace_back(i.text, i.code);
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"无触发", 0}, {"CH133", 1}, {"CH134", 4}, {"DI1", 16}, {"DI2", 17}, {"DO1", 32}}),
            got);

  CChannelInfo r = Channel(133, 1, 0.01);
  r.minimum = -500, r.maximum = 1000;
  EXPECT_EQ("[-5.00, 10.00]", ChannelRangeText(r));

  struct Freq {
    int hz;
    const char* label;
    double period;
  } freqs[] = {{4000, "*250us", 0.25}, {8000, "*125us", 0.125}, {16000, "*62.5us", 0.0625}, {10000, "*100.0us", 0.1}, {0, "Unknow", 0.125}};
  for (const Freq& f : freqs) {
    const BaseFrequency b = BaseFrequencyFromHz(f.hz);
    EXPECT_EQ(f.label, b.label);
    EXPECT_DOUBLE_EQ(f.period, b.periodMs);
  }
}

TEST(TextFormat, LanguageFormatsNeverReachPrintf) {
  EXPECT_EQ("a 5 b", FormatLangText("a %d b", {5}));
  EXPECT_EQ("x 0.125000ms", FormatLangText("x %fms", TextArgs{TextArg(0.125)}));
  EXPECT_EQ("1.50|hi|7", FormatLangText("%.2f|%s|%ld", TextArgs{TextArg(1.5), TextArg(std::string("hi")), TextArg(7LL)}));
  // Wrong kinds and missing arguments are harmless.
  EXPECT_EQ("5 ", FormatLangText("%s %s", {5}));
  EXPECT_EQ("100% %n", FormatLangText("100%% %n", TextArgs{std::initializer_list<TextArg>{}}));
  // Widths and precisions too long to be real stay as text (and never overflow).
  EXPECT_EQ("%9777777777d", FormatLangText("%9777777777d", {5}));
  EXPECT_EQ("%.99999999999f", FormatLangText("%.99999999999f", TextArgs{TextArg(1.5)}));
}

// A language file may put a number conversion where the program hands a
// text (a value read from a wave file, a name): the text is formatted as a
// number only when it is wholly one, else shown as it stands; never as the
// number it starts with or 0.
TEST(TextFormat, ATextUnderANumberConversionIsANumberOnlyWhenWhollyOne) {
  const struct {
    const char* text;
    const char* asInteger;  // under "[%d]"
    const char* asDecimal;  // under "[%.2f]"
  } cases[] = {
      {"", "[]", "[]"},           {"abc", "[abc]", "[abc]"},        {"12abc", "[12abc]", "[12abc]"},
      {"nan", "[nan]", "[nan]"},  {"inf", "[inf]", "[inf]"},        {"1e309", "[1e309]", "[1e309]"},
      {" 12", "[12]", "[12.00]"}, {"1,5", "[1,5]", "[1,5]"},        {"12", "[12]", "[12.00]"},
      {"-7", "[-7]", "[-7.00]"},  {"0x10", "[16]", "[0x10]"},       {"2.5", "[2.5]", "[2.50]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.asInteger, FormatLangText("[%d]", TextArgs{TextArg(std::string(c.text))})) << "'" << c.text << "'";
    EXPECT_EQ(c.asDecimal, FormatLangText("[%.2f]", TextArgs{TextArg(std::string(c.text))})) << "'" << c.text << "'";
  }
  // A double past an integer's range under %d is shown as it is, not cast.
  EXPECT_EQ("[1]", FormatLangText("[%d]", TextArgs{TextArg(1.5)}));
  EXPECT_EQ("[inf]", FormatLangText("[%d]", TextArgs{TextArg(HUGE_VAL)}));
  EXPECT_EQ("[1000000000000000019884624838656.000000]", FormatLangText("[%d]", TextArgs{TextArg(1e30)}));
}

TEST_F(SetupTest, CollectionBuildsTheBlockOrRefuses) {
  CollectedSetup c;
  SetupRefusal why;
  ASSERT_TRUE(CollectSetup(drive, card, c, &why).ok);
  const SetupBlock expected = {10, 4, 0x8500, 0x0102, 0x0100, 12, 0, 0, 0, 300, 1};  // 1.26 at 0.1: 12.65 cut to 12
  EXPECT_EQ(expected, c.block);
  EXPECT_DOUBLE_EQ(0.25, c.samplePeriodMs);
  EXPECT_EQ(10, c.setup.mode);
  EXPECT_TRUE(mem.writes.empty());

  card.trigger.sourceA = 16, card.trigger.conditionA = 3;
  ASSERT_TRUE(CollectSetup(drive, card, c).ok);
  EXPECT_EQ(0x1003, c.block[4]);

  struct Case {
    std::function<void()> arrange;
    SetupRefusal why;
    std::string message;
  } cases[] = {
      {[&] { connected = false; }, SetupRefusal::NotConnected, GetLangString("IDS_NewScopeView_46")},
      {[&] { mem.regs[scopereg::kStatus] = 0x0008; }, SetupRefusal::NotReady, GetLangString("IDS_NewScopeView_118")},
      {[&] { mem.refuse.insert(scopereg::kStatus); }, SetupRefusal::NotReady, GetLangString("IDS_NewScopeView_118")},
      {[&] { card.interval = 0; }, SetupRefusal::BadInterval, GetLangString("IDS_NewScopeView_48")},
      {[&] { card.trigger.prePercent = 101; }, SetupRefusal::BadPercent, ""},
  };
  for (auto& c2 : cases) {
    SetUp();
    mem.refuse.clear();
    c2.arrange();
    CollectedSetup out;
    const ScopeResult r = CollectSetup(drive, card, out, &why);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(c2.why, why);
    EXPECT_EQ(c2.message, r.message);
    EXPECT_TRUE(mem.writes.empty());
  }
}

TEST_F(SetupTest, ArmingStopsAtTheFirstRefusedWrite) {
  CollectedSetup c;
  ASSERT_TRUE(CollectSetup(drive, card, c).ok);
  mem.refuse.insert(0x3119);
  int failed = -2;
  const ScopeResult r = WriteTriggerConfig(drive, c.block, &failed);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ("设置触发条件失败，请检查通信是否异常", r.message);
  EXPECT_EQ(7, failed);
  EXPECT_EQ((std::vector<uint16_t>{0x310A, 0x310B, 0x310C, 0x310D, 0x310E, 0x310F, 0x3118, 0x3119}), mem.writes);
  EXPECT_EQ(0u, mem.regs.count(scopereg::kRunControl));  // not started
  EXPECT_EQ(0x8500u, mem.regs[0x310C]);

  // The stream writes no trigger register; a refused start names the link's last error.
  mem.writes.clear();
  mem.refuse = {scopereg::kRunControl};
  CaptureSetup s;
  s.channels = card.channels;
  s.mode = 11;
  const ScopeResult sr = WriteStreamConfig(drive, s, 60);
  EXPECT_EQ((std::vector<uint16_t>{0x310A, 0x310B, 0x310C, 0x310D, 0x3114}), mem.writes);
  EXPECT_EQ(FormatLangText(GetLangString("IDS_NewScopeView_114"), {4098}), sr.message);
  EXPECT_EQ(GetLangString("IDS_NewScopeView_115"), sr.caption);
}

TEST_F(SetupTest, ReadBackSelectsChannelsAndTriggers) {
  mem.regs = {{0x310A, 10}, {0x310B, 7}, {0x310C, 0x8586}, {0x310D, 0x0199}, {0x310E, 0x0101}, {0x310F, 0xFFFFFFF6u},
              {0x3118, 0x1003}, {0x3119, 5}, {0x3112, 1}, {0x3113, 300}, {0x3109, 16000}};
  const std::vector<CChannelInfo> catalogue = {Channel(0x85, 1, 0.1, "pos"), Channel(0x86, 0, 1, "spd"), Channel(1, 0, 1, "DI")};
  DriveSetupReadBack back;
  ASSERT_TRUE(ReadBackDriveConfig(drive, catalogue, card.channels, 4096, back).ok);
  EXPECT_EQ(7, back.interval);
  EXPECT_EQ((std::array<int, 4>{0x85, 0x86, 1, 0x99}), back.codes);
  EXPECT_EQ("pos", back.channels[0].name);
  EXPECT_EQ(card.channels[3].name, back.channels[3].name);  // code 0x99 not in the catalogue: kept
  ASSERT_TRUE(back.triggerRead);
  EXPECT_DOUBLE_EQ(-1.0, back.trigger.levelA);  // signed, scale 0.1
  EXPECT_EQ(16, back.trigger.sourceB);
  EXPECT_DOUBLE_EQ(5, back.trigger.levelB);  // DI source: as unsigned
  EXPECT_EQ(30, back.trigger.prePercent);
  EXPECT_EQ(16000, back.trigger.baseHz);
  EXPECT_EQ((std::vector<uint16_t>{0x310A, 0x310B, 0x310C, 0x310D, 0x310E, 0x310F, 0x3118, 0x3119, 0x3112, 0x3113, 0x3109}),
            mem.reads);

  mem.refuse = {0x3112};
  ASSERT_TRUE(ReadBackDriveConfig(drive, catalogue, card.channels, 4096, back).ok);
  EXPECT_FALSE(back.triggerRead);
  EXPECT_EQ("设备离线", back.triggerResult.message);
  mem.refuse = {0x310C};
  EXPECT_EQ("读取触发条件失败，请检查通信是否异常", ReadBackDriveConfig(drive, catalogue, card.channels, 4096, back).message);
}
