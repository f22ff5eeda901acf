// Conversions of the parameter records, the keyed list, the tokenizer and the
// text validators.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <memory>

#include "CCommaSubStr.h"
#include "CDBPARAMETER.h"
#include "CTemplateList.h"
#include "CNumberText.h"
#include "NotNumberTexts.h"
#include "TextValidators.h"

namespace {

CDBPARAMETER Param(int decimals, int showType = 0) {
  CDBPARAMETER p;
  p.DecimalPlaces = decimals;
  p.ShowType = showType;
  return p;
}

struct ToRawCase {
  double value;
  int decimals;
  int64_t raw;
};

TEST(ParameterRecord, ValueToRawRoundsHalfALastDecimal) {
  const ToRawCase cases[] = {
      {1.25, 1, 12},   {-1.25, 1, -12}, {0.5, 0, 1},        {-0.5, 0, -1},    {2.5, 0, 3},
      {-2.5, 0, -3},   {0.125, 2, 12},  {6553.5, 1, 65535}, {0.1, 1, 1},      {12.345, 3, 12345},
      {-0.001, 3, -1}, {50, -1, 5},     {55, -1, 6},        {1234.56, 2, 123456},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Param(c.decimals).ValueToRaw(c.value), c.raw) << c.value << " with " << c.decimals << " decimals";
  EXPECT_EQ(ScaleToHundredths(1.005), 100);  // binary 1.005 is just below
  EXPECT_EQ(ScaleToHundredths(-0.01), -1);
}

TEST(ParameterRecord, RawToValueAndBack) {
  EXPECT_DOUBLE_EQ(Param(1).RawToValue(-5), -0.5);
  EXPECT_DOUBLE_EQ(Param(-1).RawToValue(-5), -50);
  EXPECT_DOUBLE_EQ(Param(3).RawToValue(12345), 12.345);
  // Every raw value must survive the trip to the shown value and back.
  for (int decimals : {-2, -1, 0, 1, 2, 3})
    for (int64_t raw : {-32768LL, -1001LL, -1LL, 0LL, 1LL, 999LL, 65535LL, 2147483647LL}) {
      CDBPARAMETER p = Param(decimals);
      EXPECT_EQ(p.ValueToRaw(p.RawToValue(raw)), raw) << raw << " with " << decimals;
    }
}

TEST(ParameterRecord, FormatAndParse) {
  EXPECT_EQ(Param(0, 1).FormatValue(255), "0xFF");
  EXPECT_EQ(Param(0, 1).FormatValue(-1), "0xFFFFFFFF");
  EXPECT_EQ(Param(3).FormatValue(1.5), "1.500");
  EXPECT_EQ(Param(2).FormatValue(3), "3.00");
  EXPECT_EQ(Param(0).FormatValue(-7), "-7");

  struct { const char* text; int showType; double value; } cases[] = {
      {"0x10", 1, 16},  {"0xFFFFFFFF", 1, 4294967295.0}, {"  12", 1, 12}, {"0X1f", 1, 31},  {"-1", 1, 4294967295.0},
      {"12\t", 1, 12}, {"12.5", 0, 12.5},  {"-3.25", 0, -3.25},  {" +7 ", 0, 7},  {".5", 0, 0.5},  {"1e3", 0, 1000},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Param(0, c.showType).ParseValueText(c.text), c.value) << c.text;
  // Only a whole number of the parameter's kind is a value; nothing else
  // reads as 0 or as its leading digits.
  struct { const char* text; int showType; } refused[] = {
      {"", 0},     {" ", 0},     {"\t", 0},   {"abc", 0},   {"0xZZ", 0},  {"12abc", 0}, {"-3.25xyz", 0},
      {"nan", 0},  {"inf", 0},   {"-inf", 0},  {"1e309", 0}, {"0x10", 0},  {"--1", 0},   {"1.2.3", 0},
      {"+", 0},    {".", 0},     {"1e", 0},    {"ff", 1},    {"", 1},      {"abc", 1},   {"nan", 1},
      {"inf", 1},  {"0.5", 1},   {"1e309", 1}, {"0x", 1},    {"0xZZ", 1},  {"12 3", 1},  {"--1", 1},
  };
  for (const auto& c : refused) {
    double v = 42;
    EXPECT_FALSE(Param(0, c.showType).TextToValue(c.text, v)) << "'" << c.text << "' kind " << c.showType;
    EXPECT_EQ(v, 42) << c.text;
    EXPECT_TRUE(std::isnan(Param(0, c.showType).ParseValueText(c.text))) << c.text;
  }
}

TEST(ParameterRecord, NumbersIgnoreTheProcessLocale) {
  // A desktop locale with a decimal comma must not change file or screen numbers.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(Param(1).FormatValue(2.5), "2.5");
  EXPECT_DOUBLE_EQ(Param(1).ParseValueText("2.5"), 2.5);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ParameterRecord, DisplayTextUsesOptions) {
  CDBPARAMETER p;
  p.Input = 1;
  EXPECT_EQ(p.RawToDisplayText(2), "2") << "empty option list shows the number";
  p.Options = {{0, "off"}, {2, "two"}, {2, "second two"}, {-1, "minus"}};
  EXPECT_EQ(p.RawToDisplayText(2), "two");
  EXPECT_EQ(p.RawToDisplayText(-1), "minus");
  EXPECT_EQ(p.RawToDisplayText(5), "");
  p.DecimalPlaces = 1;
  EXPECT_EQ(p.RawToDisplayText(29), "two") << "2.9 truncates to option 2";
}

TEST(ParameterRecord, UnitNameAndRangeText) {
  struct { const char* unit; const char* name; } cases[] = {
      {"0.1ms", "ms"}, {"0.01rpm", "rpm"}, {"0.1", ""}, {"1ms", "1ms"}, {"rpm", "rpm"}, {"%", "%"}, {"", ""},
      {"10ms", "10ms"},
  };
  for (const auto& c : cases) {
    CDBPARAMETER p;
    p.Unit = c.unit;
    EXPECT_EQ(p.GetUnitName(), c.name) << c.unit;
  }
  CDBPARAMETER p = Param(1);
  p.Unit = "0.1ms";
  p.Min = 0;
  p.Max = 65535;
  EXPECT_EQ(p.GetRangeText(), "ms [0.0, 6553.5]");
  p.Unit = "-";
  EXPECT_EQ(p.GetRangeText(), " [0.0, 6553.5]");
}

TEST(ParameterRecord, DefaultsAndCopies) {
  auto source = std::make_unique<CDBPARAMETER>();
  EXPECT_EQ(source->ValueText, "--");
  EXPECT_TRUE(source->Options.empty());
  source->Options = {{1, "one"}, {2, "two"}};
  source->NUM = "P0300";
  CDBPARAMETER copy(*source);
  CDBPARAMETER assigned;
  assigned = *source;
  source.reset();
  ASSERT_EQ(copy.Options.size(), 2u);
  EXPECT_EQ(copy.Options[1].text, "two");
  EXPECT_EQ(assigned.NUM, "P0300");
  assigned = assigned;
  EXPECT_EQ(assigned.Options.size(), 2u);
}

TEST(ParameterRecord, CodeFromAddress) {
  EXPECT_EQ(ParamCodeFromAddress(0x050C), "P0512");
  EXPECT_EQ(ParamCodeFromAddress(0x1E00), "P1E00");
  EXPECT_EQ(ParamCodeFromAddress(0x0A05), "P0A05");
}

struct Item {
  explicit Item(int* deleted) : m_deleted(deleted) {}
  virtual ~Item() { ++*m_deleted; }
  int* m_deleted;
};

TEST(KeyedList, PointerKeysRefuseNullAndRepeats) {
  int deleted = 0;
  CTemplateList<Item*, Item*> list;
  Item* a = new Item(&deleted);
  EXPECT_EQ(list.Add(a, a), 1);
  EXPECT_EQ(list.Add(a, a), 0);
  EXPECT_EQ(list.Add(nullptr, nullptr), 0);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Find(a), a);
  list.DeleteAll();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(list.GetCount(), 0);
  list.DeleteAll();
  EXPECT_EQ(deleted, 1);
}

TEST(KeyedList, TextKeysWithAndWithoutRefusal) {
  int deleted = 0;
  CTemplateList<std::string, Item*> list;
  Item* first = new Item(&deleted);
  Item* second = new Item(&deleted);
  EXPECT_EQ(list.Add("k", first, 1), 1);
  EXPECT_EQ(list.Add("k", second, 1), 0);
  EXPECT_EQ(list.Add("k", second, 0), 1);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0), first);
  EXPECT_EQ(list.Find("k"), second);
  EXPECT_EQ(list.Find("K"), nullptr) << "text keys are case-sensitive";
  EXPECT_EQ(list.Find("absent"), nullptr);
  delete first;  // the map forgot it; only the map's values are deleted
  list.DeleteAll();
  EXPECT_EQ(deleted, 2);
}

TEST(Tokenizer, Fields) {
  struct { const char* line; int index; const char* field; } cases[] = {
      {"a, b ,c", 0, "a"}, {"a, b ,c", 1, "b"}, {"a, b ,c", 2, "c"}, {"a, b ,c", 3, ""},
      {"1,2,3", 3, ""},    {" x ", 0, "x"},     {" x ", 1, ""},       {"a,,c", 1, ""},
      {"", 0, ""},         {"a,b,", 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CCommaSubStr(c.line).GetSubStr(c.index), c.field) << c.line << " #" << c.index;
}

// A parameter's value typed into an editor: the hexadecimal form with or
// without its "0x", whole integers where the parameter has no decimals.
TEST(Validators, TypedParameterValues) {
  struct { const char* text; bool hex, point; double value; } valid[] = {
      {"12.5", false, true, 12.5}, {"-7", false, false, -7}, {" 42 ", false, false, 42}, {"-0.25", false, true, -0.25},
      {"0x1F", true, false, 31},   {"ff", true, false, 255}, {"0XFF", true, false, 255}, {"-1", false, false, -1},
      {"-0x1", true, false, 4294967295.0},
  };
  for (const auto& c : valid) {
    double v = 0;
    EXPECT_TRUE(numtext::ParseTypedValue(c.text, c.hex, c.point, &v)) << "'" << c.text << "'";
    EXPECT_EQ(v, c.value) << "'" << c.text << "'";
  }
  std::vector<std::string> noInteger = TextsThatAreNoDecimal();
  noInteger.insert(noInteger.end(), {"12.5", "1e3", "5-"});
  for (const std::string& t : noInteger) EXPECT_FALSE(numtext::ParseTypedValue(t, false, false, nullptr)) << "'" << t << "'";
  for (const std::string& t : TextsThatAreNoDecimal())
    EXPECT_FALSE(numtext::ParseTypedValue(t, false, true, nullptr)) << "'" << t << "'";
  // Bare hexadecimal digits are the editor's short form ("12abc" is 0x12abc);
  // the rest are no integer.
  const std::vector<std::string> shortForms{"abc", "ff", "12abc", "1e309"};
  for (const std::string& t : TextsThatAreNoHexadecimal()) {
    const bool shortForm = std::find(shortForms.begin(), shortForms.end(), t) != shortForms.end();
    EXPECT_EQ(numtext::ParseTypedValue(t, true, false, nullptr), shortForm) << "'" << t << "'";
  }
  for (const char* t : {"0xg1", "12 0x3", "-a", "-ff"}) EXPECT_FALSE(numtext::ParseTypedValue(t, true, false, nullptr)) << "'" << t << "'";
}

TEST(Validators, SplitBySemicolon) {
  std::vector<std::string> out;
  SplitBySemicolon(out, "a; b;;c");
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "", "c"}));
  out.clear();
  SplitBySemicolon(out, "  one  ");
  EXPECT_EQ(out, (std::vector<std::string>{"one"}));
  SplitBySemicolon(out, "");
  EXPECT_EQ(out.size(), 1u) << "nothing added, list not emptied";
  out.clear();
  SplitBySemicolon(out, "x ;y");
  EXPECT_EQ(out, (std::vector<std::string>{"x ", "y"}));
}

}  // namespace
