// Motor files, overload curve files and blocks, and the wizard's value rules.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "NotNumberTexts.h"
#include "MotorFile.h"
#include "MotorLink.h"
#include "MotorParamList.h"
#include "MotorTestCatalogue.h"
#include "MotorWizardValues.h"
#include "OverloadCurve.h"
#include "CNumberText.h"
#include "TempDir.h"
#include "common/testing/CutFileTable.h"

namespace {

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(TW_MOTOR_GOLDEN) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class MotorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    cat.Add("P0011", 0x000B, 2, 0, 65535, 280);
    cat.Add("P0121", 0x0115, 0, 0, 65535, 8, 1);
    cat.Add("P0150", 0x0132, 0, -1000, 1000, 0, 0, 1);
    cat.Add("P0105", 0x0105, 0, 1, 4294967295LL, 131072, 0, 0, 32);
    cat.Add("P0019", 0x0013, 2, 1, 65535, 120);
    link.catalogue = &cat;
  }
  MotorTestCatalogue cat;
  MotorLink link;
};

TEST_F(MotorFiles, RotaryFileMatchesGoldenAndReadsBack) {
  MotorParamRows rows = motor::BuildMotorRows(cat, motor::TarnwickMotorForm(false, false));
  ASSERT_EQ(rows.size(), 5u);
  rows[1].value = 255;           // hexadecimal: 0xFF
  rows[2].value = -1;            // signed 16-bit
  rows[3].value = 8388608;       // 32-bit
  rows[4].value = 1000000000000000000;  // a value text of 20 characters
  const std::string text = motor::FormatMotorFile(link, rows);
  EXPECT_EQ(text, Golden("rotary.motor"));

  // Read back into fresh rows: every value restored and every row checked,
  // the over-long pair reported and skipped.
  MotorParamRows back = motor::BuildMotorRows(cat, motor::TarnwickMotorForm(false, false));
  const motor::MotorFileContent content = motor::ParseMotorFile(text);
  ASSERT_EQ(content.overlong, std::vector<std::string>{"P0019"});
  EXPECT_EQ(motor::ApplyMotorFile(link, content, MotorFileApply::kUpdateAnyCaseAndCheck, back), 4);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back[i], (MotorParamRow{rows[i].code, rows[i].value, true})) << i;
  EXPECT_FALSE(back[4].checked);
}

TEST(MotorLinearFiles, LinearFileMatchesGoldenInTheDialogsCodeOrder) {
  MotorTestCatalogue cat;
  cat.Add("P0100", 0x0100, 0, 0, 65535, 31110);
  cat.Add("P0011", 0x000B, 2, 0, 65535, 280);
  cat.Add("P0022", 0x0016, 3, 0, 65535, 710);
  cat.Add("P0121", 0x0115, 0, 0, 65535, 0x13, 1);
  MotorLink link;
  link.catalogue = &cat;
  // The direct drive's rows follow the dialog's code list, not the catalogue.
  const MotorParamRows rows = motor::BuildMotorRows(cat, motor::TarnwickMotorForm(true, false));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.front().code, "P0011");
  EXPECT_EQ(rows.back().code, "P0100");
  const std::string text = motor::FormatMotorFile(link, rows);
  EXPECT_EQ(text, Golden("linear.lmotor"));
  MotorParamRows back;
  motor::ApplyMotorFile(link, motor::ParseMotorFile(text), MotorFileApply::kReplaceRows, back);
  EXPECT_EQ(back, rows);
}

TEST_F(MotorFiles, ReadRulesOfTheDialogs) {
  const auto content = motor::ParseMotorFile("p0011 1.50\r\nP0121   0x1F\nP9999 3\nP0105\r\n");
  ASSERT_EQ(content.pairs.size(), 3u);
  // Rotary: codes ignoring case, checked.
  MotorParamRows rotary = motor::BuildMotorRows(cat, motor::TarnwickMotorForm(false, false));
  motor::ApplyMotorFile(link, content, MotorFileApply::kUpdateAnyCaseAndCheck, rotary);
  EXPECT_EQ(rotary[0], (MotorParamRow{"P0011", 150, true}));
  EXPECT_EQ(rotary[1], (MotorParamRow{"P0121", 0x1F, true}));
  // Tarnwick linear: the file's exactly known codes become the rows, unchecked.
  MotorParamRows linear = rotary;
  motor::ApplyMotorFile(link, content, MotorFileApply::kReplaceRows, linear);
  EXPECT_EQ(linear, (MotorParamRows{{"P0121", 0x1F, false}}));
  // Quillfen linear: exact codes update, checks stay.
  MotorParamRows exact = {{"P0011", 0, true}, {"P0121", 0, false}};
  motor::ApplyMotorFile(link, content, MotorFileApply::kUpdateExact, exact);
  EXPECT_EQ(exact, (MotorParamRows{{"P0011", 0, true}, {"P0121", 0x1F, false}}));
  // A value that is not a number leaves its row as it was, in every rule,
  // and is reported; the other pairs still apply.
  const auto bad = motor::ParseMotorFile("P0011 12abc\nP0121 0xZZ\nP0150 -5\n");
  for (MotorFileApply how : {MotorFileApply::kUpdateAnyCaseAndCheck, MotorFileApply::kUpdateExact}) {
    MotorParamRows kept = {{"P0011", 150, false}, {"P0121", 0x1F, false}, {"P0150", 0, false}};
    std::vector<std::string> notNumbers;
    EXPECT_EQ(motor::ApplyMotorFile(link, bad, how, kept, &notNumbers), 1);
    EXPECT_EQ(kept[0].value, 150);
    EXPECT_EQ(kept[1].value, 0x1F);
    EXPECT_EQ(kept[2].value, -5);
    EXPECT_EQ(notNumbers, (std::vector<std::string>{"P0011", "P0121"}));
  }
  MotorParamRows replaced;
  std::vector<std::string> notNumbers;
  motor::ApplyMotorFile(link, bad, MotorFileApply::kReplaceRows, replaced, &notNumbers);
  EXPECT_EQ(replaced, (MotorParamRows{{"P0150", -5, false}}));
  EXPECT_EQ(notNumbers.size(), 2u);
  // An empty file changes nothing.
  MotorParamRows same = rotary;
  EXPECT_EQ(motor::ApplyMotorFile(link, motor::ParseMotorFile(""), MotorFileApply::kUpdateAnyCaseAndCheck, same), 0);
  EXPECT_EQ(same, rotary);
}

// Whatever a file holds that changes no row is reported by its code: an
// unknown code (a letter I for a 1, a code the catalogue lacks, a code in
// other case where the rule is exact), a last code without a value, a value
// that is no number; the other rows of the file still apply.
TEST_F(MotorFiles, RowsThatChangeNothingAreListed) {
  struct Case {
    const char* what;
    const char* text;
    MotorFileApply how;
    std::vector<std::string> unknown, notNumbers;
    std::string withoutValue;
    int changed;
  } cases[] = {
      {"letter I in a code", "P0I21 5\nP0011 2\n", MotorFileApply::kUpdateAnyCaseAndCheck, {"P0I21"}, {}, "", 1},
      {"code not in the catalogue", "P9999 5\nP0011 2\n", MotorFileApply::kUpdateAnyCaseAndCheck, {"P9999"}, {}, "", 1},
      {"code of no row", "P0019 5\n", MotorFileApply::kUpdateExact, {"P0019"}, {}, "", 0},
      {"lower case, exact rule", "p0011 5\nP0121 3\n", MotorFileApply::kUpdateExact, {"p0011"}, {}, "", 1},
      {"lower case, catalogue rule", "p0011 5\nP0121 3\n", MotorFileApply::kReplaceRows, {"p0011"}, {}, "", 1},
      {"unknown in the catalogue rule", "P9999 5\nP0I21 1\n", MotorFileApply::kReplaceRows, {"P9999", "P0I21"}, {}, "", 0},
      {"last code without value", "P0011 2\nP0121\n", MotorFileApply::kUpdateAnyCaseAndCheck, {}, {}, "P0121", 1},
      {"value no number", "P0011 1x\nP0121 3\n", MotorFileApply::kUpdateAnyCaseAndCheck, {}, {"P0011"}, "", 1},
      {"everything at once", "P9999 1\nP0011 abc\nP0121 0x10\nP0150\n", MotorFileApply::kUpdateAnyCaseAndCheck,
       {"P9999"}, {"P0011"}, "P0150", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const motor::MotorFileContent content = motor::ParseMotorFile(c.text);
    EXPECT_EQ(content.withoutValue, c.withoutValue);
    MotorParamRows rows = {{"P0011", 7, false}, {"P0121", 7, false}, {"P0150", 7, false}};
    std::vector<std::string> notNumbers, unknown;
    EXPECT_EQ(motor::ApplyMotorFile(link, content, c.how, rows, &notNumbers, &unknown), c.changed);
    EXPECT_EQ(unknown, c.unknown);
    EXPECT_EQ(notNumbers, c.notNumbers);
    if (c.how != MotorFileApply::kReplaceRows) EXPECT_EQ(rows[2].value, 7) << "no row changed by a refused pair";
  }
}

TEST_F(MotorFiles, HexadecimalTokensConvertAs64BitIntegers) {
  CDBPARAMETER hex;
  ASSERT_TRUE(link.Find("P0121", hex));
  const struct {
    const char* token;
    int64_t raw;
  } cases[] = {
      {"0xFF", 255},
      {"0XffFFffFF", 4294967295LL},
      {"0x1FFFFFFFF", 8589934591LL},  // beyond 32 bits, not wrapped
      {"-1", -1},                     // decimal, as it stands
      {"42", 42},
      {"0x7FFFFFFFFFFFFFFF", INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(motor::MotorTokenToRaw(hex, c.token), c.raw) << c.token;
  // Not wholly a number of the parameter's kind: nothing, not 0.
  CDBPARAMETER decimal;
  ASSERT_TRUE(link.Find("P0011", decimal));
  for (const char* bad : {"junk", "", "12abc", "0xZZ", "nan", "inf", "0x"}) {
    EXPECT_FALSE(motor::MotorTokenToRaw(hex, bad).has_value()) << bad;
    EXPECT_FALSE(motor::MotorTokenToRaw(decimal, bad).has_value()) << bad;
  }
  EXPECT_FALSE(motor::MotorTokenToRaw(hex, "0.5").has_value());
  EXPECT_TRUE(motor::MotorTokenToRaw(decimal, "0.5").has_value());
}

TEST_F(MotorFiles, OverlongTokensAreSkippedAndReported) {
  const auto content = motor::ParseMotorFile("P0011ABCDEFGH 1\nP0121 12345678901234567890\nP0011 2.5\n");
  EXPECT_EQ(content.overlong, (std::vector<std::string>{"P0011ABCDEFGH", "P0121"}));
  ASSERT_EQ(content.pairs.size(), 1u);
  EXPECT_EQ(content.pairs[0].value, "2.5");
}

TEST_F(MotorFiles, SaveReplacesTheFileOnlyWhenWritten) {
  TempDir dir;
  const std::string path = dir.Path() + "/a.motor";
  ASSERT_TRUE(motor::SaveTextFile(path, "P0011                1.00\r\n"));
  std::string text;
  ASSERT_TRUE(motor::LoadTextFile(path, text));
  EXPECT_EQ(text, "P0011                1.00\r\n");
  EXPECT_FALSE(motor::SaveTextFile(dir.Path() + "/missing/b.motor", "x"));
  EXPECT_FALSE(motor::LoadTextFile(dir.Path() + "/missing.motor", text));
}

TEST(OverloadFiles, MtoFileMatchesGoldenAndReadsBack) {
  OverloadCurveData c;
  c.motorId = 12;
  c.power = 0.29;  // saved and downloaded as 29
  c.points = {{1, 115, 300}, {2, 121.4, 120.5}, {3, 127.8, 0.1}};
  const std::string text = overload::FormatMtoFile(c);
  EXPECT_EQ(text, Golden("curve.mto"));
  const OverloadCurveData back = overload::ParseMtoFile(text);
  EXPECT_EQ(back.motorId, 12);
  EXPECT_DOUBLE_EQ(back.power, 0.29);
  EXPECT_EQ(back.points, c.points);
  EXPECT_EQ(overload::EncodeBlock(c)[3], 29);  // the block's power word, low byte
  EXPECT_EQ(overload::ProposedFileName("12", 0.75), "12_750W");
}

TEST(OverloadFiles, KeysInAnyOrderAndBlanksAroundThePoints) {
  std::string why = "x";
  const auto c = overload::ParseMtoFile("junk\nPower:75\nMotorType: 3\nData\n  115.0   10 \n300 1\n\n", 10000, &why);
  EXPECT_TRUE(why.empty()) << why;
  EXPECT_EQ(c.motorId, 3);
  EXPECT_DOUBLE_EQ(c.power, 0.75);
  ASSERT_EQ(c.points.size(), 2u);
  EXPECT_EQ(c.points[0], (OverloadPoint{1, 115, 10}));
  EXPECT_EQ(c.points[1], (OverloadPoint{2, 300, 1}));
}

// Only a whole curve is taken: a refused file gives ID 0, value 0 and no
// points, with the reason naming the line.
TEST(OverloadFiles, FilesThatAreNoWholeCurveAreRefused) {
  const std::string head = "MotorType:3\r\nPower:75\r\nData\r\n";
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"a short point", head + "115 10\r\n200\r\n300 1\r\n", "第5行"},
      {"a point of three numbers", head + "115 10 7\r\n", "第4行"},
      {"current abc", head + "abc 10\r\n", "第4行"},
      {"time 12abc", head + "115 12abc\r\n", "12abc"},
      {"time nan", head + "115 nan\r\n", "nan"},
      {"time 0x10", head + "115 0x10\r\n", "0x10"},
      {"a point after a blank line", head + "115 10\r\n\r\n300 1\r\n", "第6行"},
      {"ID 12abc", "MotorType:12abc\r\nPower:75\r\nData\r\n115 10\r\n", "MotorType"},
      {"power 7.5", "MotorType:3\r\nPower:7.5\r\nData\r\n115 10\r\n", "Power"},
      {"no power", "MotorType:3\r\nData\r\n115 10\r\n", "Power"},
      {"no Data", "MotorType:3\r\nPower:75\r\n", "Data"},
      {"no points", head, "没有过载曲线的点"},
      {"empty", "", "MotorType"},
      {"too many points", head + "1 1\r\n2 2\r\n3 3\r\n", "超过2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const auto curve = overload::ParseMtoFile(c.text, 2, &why);
    EXPECT_EQ(curve.motorId, 0);
    EXPECT_EQ(curve.power, 0);
    EXPECT_TRUE(curve.points.empty());
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// Every cut of a written file gives the written values or is refused: a
// last line without its end may be a value cut short.
TEST_F(MotorFiles, EveryCutOfAWrittenFileIsRefusedOrGivesTheWrittenValues) {
  MotorParamRows rows = motor::BuildMotorRows(cat, motor::TarnwickMotorForm(false, false));
  rows.pop_back();  // the over-long value is no row of a file read back
  rows[0].value = 12345;  // 123.45
  rows[1].value = 255;
  rows[2].value = -1;
  rows[3].value = 8388608;
  ExpectEveryCutSafe(motor::FormatMotorFile(link, rows), [&](const std::string& text) {
    CutRead out;
    const motor::MotorFileContent content = motor::ParseMotorFile(text);
    out.refused = !content.refused.empty();
    MotorParamRows back;
    motor::ApplyMotorFile(link, content, MotorFileApply::kReplaceRows, back);
    for (const MotorParamRow& r : back) out.taken.push_back(r.code + "=" + std::to_string(r.value));
    return out;
  }, true);

  OverloadCurveData curve{12, 0.75, {}};
  for (int i = 0; i < 5; ++i) curve.points.push_back({i + 1, overload::BlockCurrent(i), 123.456 - 10 * i});
  ExpectEveryCutSafe(overload::FormatMtoFile(curve), [](const std::string& text) {
    CutRead out;
    std::string why;
    const OverloadCurveData c = overload::ParseMtoFile(text, 10000, &why);
    out.refused = !why.empty();
    out.taken.push_back(std::to_string(c.motorId) + " " + std::to_string(c.power));
    for (const OverloadPoint& p : c.points) out.taken.push_back(numtext::Format("%f %f", p.current, p.time));
    return out;
  }, true);
}

TEST_F(MotorFiles, ACodeOrKeyGivenTwiceRefusesTheFileNamingBothLines) {
  const motor::MotorFileContent twice = motor::ParseMotorFile("P0011 1.00\r\nP0121 3\r\np0011 2.00\r\n", "a.motor");
  EXPECT_EQ(twice.refused, "文件“a.motor”中参数p0011出现两次（第1行和第3行），未读取");
  EXPECT_TRUE(twice.pairs.empty());
  EXPECT_EQ(motor::ParseMotorFile("P0011 1.00\r\nP0121 3", "a.motor").refused,
            "文件“a.motor”的最后一行没有行尾，文件可能不完整（被截断），未读取。手工编辑的文件请在最后一行末尾回车后保存");
  for (const char* text : {"MotorType:3\r\nPower:75\r\nMotorType:4\r\nData\r\n115 10\r\n",
                           "Power:75\r\nMotorType:3\r\nPower:75\r\nData\r\n115 10\r\n"}) {
    std::string why;
    EXPECT_TRUE(overload::ParseMtoFile(text, 10000, &why).points.empty());
    EXPECT_NE(why.find("出现两次（第"), std::string::npos) << why;
  }
  TempDir dir;
  std::string text, why;
  EXPECT_FALSE(motor::LoadTextFile(dir.Path(), text, 1 << 20, &why));
  EXPECT_EQ(why, "“" + dir.Path() + "”是文件夹，不是文件");
}

TEST(OverloadFiles, BlockCarriesIdPowerAndTimes) {
  OverloadCurveData c;
  c.motorId = 0x1234;
  c.power = 7.5;
  for (int i = 0; i < 60; ++i) c.points.push_back({i + 1, 0, 6553.5 - i});
  const std::vector<uint8_t> b = overload::EncodeBlock(c);
  ASSERT_EQ(b.size(), 120u);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(b[1], 0x34);
  EXPECT_EQ(b[2] << 8 | b[3], 750);
  for (int k = 4; k < 10; ++k) EXPECT_EQ(b[k], 0);
  EXPECT_EQ(b[10] << 8 | b[11], 65535);
  OverloadCurveData back;
  ASSERT_TRUE(overload::DecodeBlock(b.data(), b.size(), back));
  ASSERT_EQ(back.points.size(), 55u);
  EXPECT_DOUBLE_EQ(back.points[0].current, 115.0);
  EXPECT_DOUBLE_EQ(back.points[54].current, 460.6);
  EXPECT_DOUBLE_EQ(back.points[54].time, 6499.5);
  EXPECT_FALSE(overload::DecodeBlock(b.data(), 118, back));
}

TEST(OverloadFiles, EditRangeAndPreview) {
  const std::vector<OverloadPoint> pts = {{1, 115, 30}, {2, 121.4, 20}, {3, 127.8, 10}};
  struct Case {
    size_t row;
    double t;
    bool fits;
  } cases[] = {{0, 1000, true}, {0, 19.9, false}, {1, 30, true}, {1, 30.1, false}, {1, 9.9, false},
               {2, 0, true},    {2, 20.1, false}, {0, 6553.6, false}, {2, -0.1, false}};
  for (const Case& c : cases) EXPECT_EQ(overload::TimeFits(pts, c.row, c.t), c.fits) << c.row << " " << c.t;
  EXPECT_TRUE(overload::TimeFits({{1, 115, 5}}, 0, 6553.5));
  const auto preview = overload::CompressedCurve({{1, 200, 10}, {2, 210, -1}}, 50, 200);
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_DOUBLE_EQ(preview[0].first, 100);
  EXPECT_DOUBLE_EQ(preview[0].second, 20);
}

TEST(WizardValues, P0100EncodeDecodeTable) {
  using motorwizard::FeedbackChoice;
  struct Case {
    bool linear;
    FeedbackChoice choice;
    int code;
  } cases[] = {
      {true, {0, 0, 0}, 31110},  {true, {0, 1, 0}, 31120},  {true, {1, 0, 7}, 31227},
      {false, {1, 0, 4}, 21224}, {false, {0, 1, 0}, 21120}, {false, {1, 0, 9}, 21229},
      {true, {-1, -1, 0}, 0},    {false, {0, -1, 0}, 21100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(motorwizard::EncodeP0100(c.linear, c.choice), c.code) << c.code;
    if (c.code == 0 || c.choice.signal < 0) continue;
    const FeedbackChoice d = motorwizard::DecodeP0100(c.code);
    EXPECT_EQ(d.type, c.choice.type) << c.code;
    EXPECT_EQ(d.signal, c.choice.signal) << c.code;
    EXPECT_EQ(d.resolution, c.choice.resolution) << c.code;
  }
  // An unknown resolution digit selects none.
  EXPECT_EQ(motorwizard::DecodeP0100(21225).resolution, 0);
}

TEST(WizardValues, BackEmfAndFeedbackWord) {
  EXPECT_EQ(motorwizard::PhaseToLineText(1.00), "181.38");
  EXPECT_EQ(motorwizard::LineToPhaseText(181.38), "1.00");
  EXPECT_DOUBLE_EQ(motorwizard::FieldNumber(" 2.000 "), 2.0);
  // Never the leading number of a text that is no number.
  for (const std::string& text : TextsThatAreNoDecimal()) EXPECT_DOUBLE_EQ(motorwizard::FieldNumber(text), 0.0) << text;
  EXPECT_DOUBLE_EQ(motorwizard::FieldNumber("2.000 ohm"), 0.0);
  // The pulse kind with Hall, and the drive's phase-order bit kept.
  EXPECT_EQ(motorwizard::ComposeP0121(0x0000, 3, true), 11u);
  EXPECT_EQ(motorwizard::ComposeP0121(0x0017, 0, false), 0x10u);
  EXPECT_EQ(motorwizard::ComposeP0121(0xFF0B, 4, false), 0xFF04u);
}

}  // namespace
