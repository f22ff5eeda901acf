// Dictionary loading, the project model and its value conversions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <string>

#include "CGlobalVariable.h"
#include "CProjectModule.h"
#include "EcTestSupport.h"
#include "DataPrompts.h"
#include "NotNumberTexts.h"
#include "ParameterDictionary.h"

using namespace ecat;

namespace {

CGlobalVariable& Var(CGlobalVariable& v, int decimals, int showType = 0) {
  v.m_nDecimalPlaces = decimals;
  v.m_nShowType = showType;
  return v;
}

TEST(ValueConversion, RawAndValue) {
  struct Case { int d; int64_t raw; double value; };
  for (Case c : {Case{2, 1234, 12.34}, Case{-1, 1234, 12340}, Case{0, -7, -7}, Case{3, 65534, 65.534}}) {
    CGlobalVariable v;
    Var(v, c.d);
    EXPECT_DOUBLE_EQ(v.RawToValue(c.raw), c.value) << c.d << " " << c.raw;
  }
  // The nudge is 0.5 / 10^d, then truncation toward zero.
  struct Back { int d; double value; int64_t raw; };
  for (Back c : {Back{1, 1.25, 12}, Back{1, 1.26, 12}, Back{0, 2.6, 3}, Back{1, -1.26, -12}, Back{2, 12.345, 1234},
                 Back{0, -2.6, -3}, Back{-1, 120, 12}}) {
    CGlobalVariable v;
    Var(v, c.d);
    EXPECT_EQ(v.ValueToRaw(c.value), c.raw) << c.d << " " << c.value;
  }
}

TEST(ValueConversion, TextsAndUnits) {
  CGlobalVariable v;
  EXPECT_EQ(Var(v, 2).FormatValue(12.3456), "12.35");
  EXPECT_EQ(Var(v, 0, 1).FormatValue(255.9), "0xFF");
  EXPECT_EQ(Var(v, 0, 1).FormatValue(-1), "0xFFFFFFFF");
  EXPECT_EQ(Var(v, -1).FormatValue(12340), "12340");
  EXPECT_DOUBLE_EQ(Var(v, 0, 1).ParseValueText("0x1F"), 31);
  EXPECT_DOUBLE_EQ(Var(v, 0, 1).ParseValueText("-1"), 4294967295.0);
  EXPECT_DOUBLE_EQ(Var(v, 1, 0).ParseValueText(" 2.5 "), 2.5);
  // Only a whole number of the entry's kind is a value, as in the main program.
  for (const std::string& text : TextsThatAreNoDecimal())
    EXPECT_TRUE(std::isnan(Var(v, 1, 0).ParseValueText(text))) << "'" << text << "'";
  for (const std::string& text : TextsThatAreNoHexadecimal())
    EXPECT_TRUE(std::isnan(Var(v, 0, 1).ParseValueText(text))) << "'" << text << "'";
  for (auto [unit, name] : {std::pair{"0.01rpm", "rpm"}, {"1", ""}, {"ms", "ms"}, {"0.1ms", "ms"}}) {
    v.m_strUnit = unit;
    EXPECT_EQ(v.GetUnitName(), name) << unit;
  }
  CGlobalVariable r;
  r.m_strUnit = "-";
  r.m_llMin = 0;
  r.m_llMax = 100;
  EXPECT_EQ(r.GetRangeText(), " [0, 100]");
  r.m_strUnit = "0.1ms";
  r.m_nDecimalPlaces = 1;
  r.m_llMin = -5;
  EXPECT_EQ(r.GetRangeText(), "ms [-0.5, 10.0]");
}

TEST(ValueConversion, DisplayTextOfOptionLists) {
  CGlobalVariable v;
  v.m_nInput = 1;
  for (auto [value, text] : {std::pair{0, "off"}, {2, "on"}}) {
    auto* item = new CVariableItem(value, text);
    v.m_Options.Add(item, item);
  }
  EXPECT_EQ(v.RawToDisplayText(2), "on");
  EXPECT_EQ(v.RawToDisplayText(1), "");
  EXPECT_EQ(v.RawToText(2), "2");
  v.m_nInput = 0;
  EXPECT_EQ(v.RawToDisplayText(1), "1");
}

// A small parameter database in the shipped layout.
class DictionaryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ectest::MakeTempDir();
    path = dir + "/M_105.2.mdb";
    Exec(R"(
      create table parameter (NUM text, GroupNO text, Name text, Address int, DefaultValue real,
        UpperLmtFlag int, Max real, LowerLmtFlag int, Min real, Unit text, Sign boolean, Width int,
        Input int, RW int, Effect int, IsMotorParam boolean, ShowLevel int, IsNeedFactoryPassword boolean,
        ShowType int, DecimalPlaces int, isshow boolean);
      create table selects (NUM text, VALUE int, DESCRIPTION text);
      create table GROUPS (GroupNO text, GroupName text, ShowLevel int);
      create table OSCChanel (ChanelAddress int, ChanelName text, Sign boolean, Precision int, Min real,
        Max real, Note text);
      insert into parameter values
        ('P0003', 'a1', 'mode', 3, 2, 0, 9, 0, 0, '-', 0, 16, 1, 1, 0, 0, 1, 0, 0, 0, 1),
        ('P0001', 'a1', 'speed', 1, 12.9, 1, 1298, 0, -100, '0.1rpm', 1, 16, 0, 1, 0, 1, 1, 1, 0, 1, 1),
        ('P0001', 'a2', 'speed again', 2, 0, 0, 5, 0, 0, '', 0, 16, 0, 1, 0, 0, 1, 0, 0, 0, 1),
        ('P0002', 'b', 'hidden', 2, -12.9, 0, 5, 1, 44, '', 0, 32, 0, 2, 0, 0, 1, 0, 0, 0, 0),
        ('P0105', 'b', 'pulses', 261, -12.9, 0, 1000000, 1, 44, '', 0, 32, 0, 2, 0, 0, 1, 0, 0, 0, 1);
      insert into selects values ('P0003', 3, 'three'), ('P0003', 1, 'one'), ('P0003', 2, 'two');
      insert into GROUPS values ('b', 'second', 1), ('a1', 'first', 0);
      insert into OSCChanel values (0x0902, 'current', 1, 2, -10.5, 10.5, 'A');
    )");
    dataprompt::SetHandler([this](void*, const std::string& t, unsigned) {
      messages.push_back(t);
      return int(dataprompt::kIdOk);
    });
  }
  void TearDown() override {
    dataprompt::SetHandler({});
    ectest::RunCommand("rm -rf " + dir);
  }
  void Exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
  }
  std::string dir, path;
  std::vector<std::string> messages;
};

TEST_F(DictionaryFile, LoadsVisibleParametersGroupsAndChannels) {
  auto m = LoadGlobalModule("M_105.2.mdb", path);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetName(), "M_105.2.mdb");
  ASSERT_EQ(m->m_Variables.GetCount(), 3);  // hidden row left out, duplicate code dropped
  EXPECT_EQ(m->m_Variables.GetAt(0)->GetCode(), "P0001");
  EXPECT_EQ(m->m_Variables.GetAt(1)->GetCode(), "P0003");
  EXPECT_EQ(m->m_Variables.GetAt(2)->GetCode(), "P0105");
  CGlobalVariable* speed = m->m_Variables.Find("P0001");
  EXPECT_EQ(speed->GetName(), "speed");  // the first row of a code wins
  EXPECT_EQ(speed->m_llDefaultValue, 12);
  EXPECT_EQ(speed->m_llMax, 0);
  EXPECT_EQ(speed->m_nMaxRegister, 1298);
  EXPECT_EQ(speed->m_llMin, -100);
  EXPECT_EQ(speed->m_bSign, 1);
  EXPECT_EQ(speed->m_bIsMotorParam, 1);
  EXPECT_EQ(speed->m_bIsNeedFactoryPassword, 1);
  EXPECT_EQ(speed->GetRangeText(), "rpm [-10.0, 0.0]");
  CGlobalVariable* pulses = m->m_Variables.Find("P0105");
  EXPECT_EQ(pulses->m_llDefaultValue, -12);
  EXPECT_EQ(pulses->m_nMinRegister, 44);
  EXPECT_EQ(pulses->m_llMin, 0);
  EXPECT_EQ(pulses->m_nWidth, 32);
  EXPECT_EQ(pulses->m_nRW, 2);
  CGlobalVariable* mode = m->m_Variables.Find("P0003");
  ASSERT_EQ(mode->m_Options.GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mode->m_Options.GetAt(i)->m_nValue, i + 1);
  EXPECT_EQ(mode->RawToDisplayText(2), "two");
  ASSERT_EQ(m->m_Groups.GetCount(), 2);
  EXPECT_EQ(m->m_Groups.GetAt(0)->m_strNumber, "A1");
  EXPECT_EQ(m->m_Groups.GetAt(1)->m_strName, "second");
  ASSERT_EQ(m->m_OscChanels.GetCount(), 1);
  EXPECT_EQ(m->m_OscChanels.GetAt(0)->m_nAddress, 0x0902);
  EXPECT_DOUBLE_EQ(m->m_OscChanels.GetAt(0)->m_dMin, -10.5);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DictionaryFile, MissingTablesLeaveEmptyPartsAndSayWhich) {
  Exec("drop table GROUPS; drop table OSCChanel;");
  auto m = LoadGlobalModule("x", path);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->m_Variables.GetCount(), 3);
  EXPECT_EQ(m->m_Groups.GetCount(), 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"Open table Groups failed", "Open table Osc failed"}));
  messages.clear();
  Exec("drop table parameter;");
  m = LoadGlobalModule("x", path);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->m_Variables.GetCount(), 0);
  EXPECT_EQ(messages.front(), "table parameter open failed.");
}

TEST_F(DictionaryFile, OptionQueryTakesTheCodeAsAValue) {
  Exec("insert into parameter values ('P''9', 'a', 'quote', 9, 0, 0, 9, 0, 0, '', 0, 16, 1, 1, 0, 0, 1, 0, 0, 0, 1);"
       "insert into selects values ('P''9', 4, 'four');");
  auto m = LoadGlobalModule("x", path);
  ASSERT_TRUE(m);
  CGlobalVariable* q = m->m_Variables.Find("P'9");
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->m_Options.GetCount(), 1);
  EXPECT_EQ(q->m_Options.GetAt(0)->m_strText, "four");
}

TEST_F(DictionaryFile, MissingFileGivesNoModule) {
  EXPECT_FALSE(LoadGlobalModule("x", dir + "/none.mdb"));
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DictionaryFile, SlavesShareADictionaryThatOutlivesTheRegistry) {
  CGlobalModuleAgent registry;
  auto dict = LoadGlobalModule("M_105.2.mdb", path);
  EXPECT_EQ(RegisterGlobalModule(dict, &registry), 1);
  EXPECT_EQ(RegisterGlobalModule(LoadGlobalModule("M_105.2.mdb", path), &registry), 0);
  EXPECT_EQ(RegisterGlobalModule(nullptr, &registry), 0);
  CProjectModuleAgent project;
  auto one = BuildProjectModule(registry.Find("M_105.2.mdb"), "1");
  auto three = BuildProjectModule(registry.Find("M_105.2.mdb"), "3");
  project.Add(one);
  project.Add(three);
  EXPECT_EQ(project.Add(one), 0);
  EXPECT_EQ(one->GetDictionary(), three->GetDictionary());
  ASSERT_EQ(one->m_Variables.GetCount(), 3);
  FindProjectVariable("P0001", one.get())->SetValueText("5.0");
  EXPECT_EQ(FindProjectVariable("P0001", three.get())->GetValueText(), "");
  EXPECT_EQ(project.FindModule("3"), three);
  EXPECT_EQ(project.FindModule("03"), nullptr);
  // A rescan clears the registries; a module still held keeps its entries.
  dict.reset();
  registry.Clear();
  project.Clear();
  CProjectVariable* pv = FindProjectVariable("P0003", three.get());
  ASSERT_NE(pv, nullptr);
  EXPECT_EQ(pv->m_pGlobalVariable->GetName(), "mode");
  EXPECT_EQ(pv->m_pGlobalVariable->RawToDisplayText(3), "three");
}

}  // namespace
