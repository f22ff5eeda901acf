// The whole-machine recipe file, the import's checks, the copy's value
// conversion, the group tree and the comparisons' rows, on projects built in
// memory.
#include <gtest/gtest.h>

#include <fstream>

#include "MachineCompare.h"
#include "MachineRecipe.h"
#include "MachineTestDictionaries.h"
#include "SlaveParamCopy.h"
#include "TempDir.h"
#include "common/ini/GbkText.h"

using namespace ecat;
using mtest::AddEntry;
using mtest::EntrySpec;
using mtest::SetValue;

namespace {

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(tw::ReadFileBytes(path, bytes)) << path;
  return bytes;
}

// Two slaves as in the file layout's example, the second with a dictionary
// whose name is not ASCII and a signed parameter with two decimals; each has
// a factory-level parameter that the file leaves out.
struct TwoSlaves {
  TwoSlaves() {
    for (auto* d : {d1.get(), d2.get()}) {
      AddEntry(*d, {"P0001", "1", 0x0001, 16, 1});
      AddEntry(*d, {"P0002", "1", 0x0002, 16, 0, 1});
      AddEntry(*d, {"P0003", "1", 0x0003, 16, 0, 0, 0, 2});
    }
    AddEntry(*d2, {"P0004", "2", 0x0004, 32, 2, 0, 0, 0, -100000, 100000, 1});
    m1 = BuildProjectModule(d1, "1");
    m2 = BuildProjectModule(d2, "2");
    for (auto* m : {m1.get(), m2.get()}) {
      SetValue(*m, "P0001", 123);
      SetValue(*m, "P0002", 31);
      SetValue(*m, "P0003", 7);
    }
    SetValue(*m2, "P0004", -150);
  }
  ModuleList Modules() const { return {m1, m2}; }
  std::shared_ptr<CGlobalModule> d1 = mtest::MakeDictionary("D1"), d2 = mtest::MakeDictionary("伺服_D2");
  std::shared_ptr<CProjectModule> m1, m2;
};

std::string WriteText(const std::string& dir, const std::string& name, const std::string& utf8) {
  std::string path = dir + "/" + name;
  EXPECT_TRUE(tw::WriteGbkTextFile(path, utf8));
  return path;
}

}  // namespace

TEST(MachineRecipe, FileIsTheGoldenBytes) {
  TwoSlaves p;
  TempDir dir;
  const std::string path = dir.Path() + "/out.ras";
  ASSERT_TRUE(WriteRecipeFile(path, BuildRecipeText(p.Modules())));
  EXPECT_EQ(ReadBytes(path), ReadBytes(std::string(TW_SOURCE_DIR) + "/ethercat/machine/tests/golden/machine.ras"));
  // A slave without a dictionary is left out; an existing file is replaced
  // and no temporary file stays behind.
  auto bare = std::make_shared<CProjectModule>("3", nullptr);
  ASSERT_TRUE(WriteRecipeFile(path, BuildRecipeText({bare, p.m1})));
  EXPECT_EQ(ReadBytes(path), "[1-D1]\nP0001=12.3\nP0002=0x1F\n");
  EXPECT_FALSE(std::ifstream(path + ".saving"));
  EXPECT_FALSE(WriteRecipeFile(dir.Path() + "/no-such-folder/x.ras", "x"));
}

TEST(MachineRecipe, ImportRoundTripSetsValuesAndMarks) {
  TwoSlaves p;
  TempDir dir;
  const std::string path = dir.Path() + "/m.ras";
  ASSERT_TRUE(WriteRecipeFile(path, BuildRecipeText(p.Modules())));
  SetValue(*p.m1, "P0002", 0);
  SetValue(*p.m2, "P0004", 0);
  CMachineRecipeFile file;
  ASSERT_TRUE(file.Load(path));
  RecipeImportPlan plan = PlanRecipeImport(file, p.Modules());
  EXPECT_TRUE(plan.problems.empty());
  ApplyRecipeImport(plan);
  EXPECT_EQ(FindProjectVariable("P0002", p.m1.get())->m_llValueToWrite, 31);
  EXPECT_EQ(FindProjectVariable("P0004", p.m2.get())->m_llValueToWrite, -150);
  for (auto* m : {p.m1.get(), p.m2.get()})
    for (const char* code : {"P0001", "P0002"}) {
      EXPECT_EQ(FindProjectVariable(code, m)->m_nFirstMark, 1) << code;
      EXPECT_EQ(FindProjectVariable(code, m)->m_nCheckMark, 1) << code;
    }
  // The factory-level parameter was not in the file and stays unmarked.
  EXPECT_EQ(FindProjectVariable("P0003", p.m1.get())->m_nCheckMark, 0);
}

TEST(MachineRecipe, SectionsKeysAndReadOnlyEntries) {
  TwoSlaves p;
  AddEntry(*p.d1, {"P0009", "1", 0x0009, 16, 0, 0, 2});  // read-only
  p.m1 = BuildProjectModule(p.d1, "1");
  TempDir dir;
  const std::string path = WriteText(dir.Path(), "s.ras",
                                     "[7-D1]\nP0001=1.0\n"
                                     "[01-D1]\nP0001=2.0\n"
                                     "[1-whatever]\nP0001 = 3.5 \nP0001=4.0\nno equals sign\nP0009=9\nP9999=1\n");
  CMachineRecipeFile file;
  ASSERT_TRUE(file.Load(path));
  EXPECT_EQ(file.ReadRecipeSectionNames(), (std::vector<std::string>{"7-D1", "01-D1", "1-whatever"}));
  EXPECT_EQ(FindSectionSlave(p.Modules(), "7-D1"), nullptr);
  EXPECT_EQ(FindSectionSlave(p.Modules(), "01-D1"), nullptr);
  RecipeImportPlan plan = PlanRecipeImport(file, p.Modules());
  // The slave's lines that give none of its parameters are named.
  ASSERT_EQ(plan.problems.size(), 2u);
  EXPECT_EQ(plan.problems[0].m_strResult, "no equals sign: 不是“代码=数值”的形式");
  EXPECT_EQ(plan.problems[1].m_strResult, "P9999=1: 从站的参数表中没有该参数");
  EXPECT_EQ(plan.problems[1].m_nStation, 1);
  ApplyRecipeImport(plan);
  CProjectVariable* v1 = FindProjectVariable("P0001", p.m1.get());
  EXPECT_EQ(v1->m_llValueToWrite, 35);  // the first of two entries
  CProjectVariable* ro = FindProjectVariable("P0009", p.m1.get());
  EXPECT_EQ(ro->m_llValueToWrite, 9);
  EXPECT_EQ(ro->m_nFirstMark, 0);
  EXPECT_EQ(ro->m_nCheckMark, 0);
  EXPECT_EQ(FindProjectVariable("P0001", p.m2.get())->m_nCheckMark, 0);  // no section for slave 2
}

// Every value is checked before the project changes: one bad value and
// nothing is taken.
TEST(MachineRecipe, ImportRefusesBadValuesBeforeAnythingChanges) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"P0001=abc", "不是有效数值"},       {"P0001=12.3x", "不是有效数值"},
      {"P0001=", "不是有效数值"},          {"P0001=nan", "不是有效数值"},
      {"P0001=6553.6", "超出设定范围[0.0, 6553.5]"}, {"P0002=0x1G", "不是有效数值"},
      {"P0002=0x10000", "超出设定范围[0x0, 0xFFFF]"}, {"P0002=0x123456789", "不是有效数值"},
      {"P0001=1e999", "不是有效数值"},       {"P0001=inf", "不是有效数值"},
      {"P0001 5.0", "不是“代码=数值”的形式"}, {"P00O1=5.0", "从站的参数表中没有该参数"},
  };
  for (const Case& c : cases) {
    TwoSlaves p;
    TempDir dir;
    const std::string path = WriteText(dir.Path(), "bad.ras", std::string("[1-D1]\n") + c.line + "\nP0001=1.0\n[2-x]\nP0001=5.0\n");
    CMachineRecipeFile file;
    ASSERT_TRUE(file.Load(path));
    RecipeImportPlan plan = PlanRecipeImport(file, p.Modules());
    ASSERT_EQ(plan.problems.size(), 1u) << c.line;
    EXPECT_EQ(plan.problems[0].m_nStation, 1);
    EXPECT_NE(plan.problems[0].m_strResult.find(c.reason), std::string::npos) << c.line << ": " << plan.problems[0].m_strResult;
    EXPECT_EQ(FindProjectVariable("P0001", p.m2.get())->m_llValueToWrite, 123) << "planning changed the project";
  }
  // A hexadecimal parameter also takes a plain number.
  TwoSlaves p;
  std::string why;
  int64_t raw = 0;
  ASSERT_TRUE(ParseRecipeValue(*FindGlobalVariable("P0002", p.d1.get()), "31", raw, why));
  EXPECT_EQ(raw, 31);
  ASSERT_TRUE(ParseRecipeValue(*FindGlobalVariable("P0002", p.d1.get()), " 0x1f ", raw, why));
  EXPECT_EQ(raw, 31);
}

TEST(MachineRecipe, LimitGivenByAnotherParameterUsesTheImportedValue) {
  auto d = mtest::MakeDictionary("L");
  AddEntry(*d, {"P0010", "1", 0x0010});
  CGlobalVariable* limited = AddEntry(*d, {"P0011", "1", 0x0011});
  limited->m_nUpperLmtFlag = 1;
  limited->m_nMaxRegister = 0x0010;  // the address of P0010
  auto m = BuildProjectModule(d, "1");
  SetValue(*m, "P0010", 5);
  TempDir dir;
  CMachineRecipeFile file;
  ASSERT_TRUE(file.Load(WriteText(dir.Path(), "l.ras", "[1-L]\nP0010=20\nP0011=12\n")));
  EXPECT_TRUE(PlanRecipeImport(file, {m}).problems.empty());
  ASSERT_TRUE(file.Load(WriteText(dir.Path(), "l2.ras", "[1-L]\nP0010=10\nP0011=12\n")));
  EXPECT_EQ(PlanRecipeImport(file, {m}).problems.size(), 1u);
}

// A copy between dictionaries that scale a code differently carries the
// engineering value, or refuses.
TEST(SlaveCopy, ConversionThroughEngineeringValues) {
  auto ds = mtest::MakeDictionary("S"), dt = mtest::MakeDictionary("T");
  auto target = BuildProjectModule(dt, "2");
  struct Case {
    EntrySpec source, target;
    int64_t raw;
    bool ok;
    int64_t expected;
    const char* reason;
  };
  const Case cases[] = {
      {{"P1", "1", 1, 16, 1}, {"P1", "1", 1, 16, 2}, 1500, true, 15000, ""},      // 150.0 -> 150.00
      {{"P1", "1", 1, 16, 2}, {"P1", "1", 1, 16, 1}, 1500, true, 150, ""},        // 15.00 -> 15.0
      {{"P1", "1", 1, 16, 2}, {"P1", "1", 1, 16, 1}, 1505, false, 0, "目标精度不足"},  // 15.05 has no 15.x
      {{"P1", "1", 1, 16, 1}, {"P1", "1", 1, 16, 2}, 6554, false, 0, "超出设定范围"},   // 655.4 > 655.35
      {{"P1", "1", 1, 16, 0}, {"P1", "1", 1, 16, 0}, 42, true, 42, ""},
      {{"P1", "1", 1, 32, 0, 1, 0, 0, 0, 0xFFFFFFFF}, {"P1", "1", 1, 32, 0, 1, 0, 0, 0, 0xFFFFFFFF}, 0xFFFFFFFF, true,
       0xFFFFFFFF, ""},
  };
  for (const Case& c : cases) {
    CGlobalVariable s, t;
    s.m_nDecimalPlaces = c.source.decimals, s.m_nShowType = c.source.showType, s.m_llMin = c.source.min,
    s.m_llMax = c.source.max;
    t.m_nDecimalPlaces = c.target.decimals, t.m_nShowType = c.target.showType, t.m_llMin = c.target.min,
    t.m_llMax = c.target.max;
    int64_t raw = -1;
    std::string reason;
    EXPECT_EQ(ConvertForTarget(s, c.raw, t, *target, raw, reason), c.ok) << c.raw;
    if (c.ok) EXPECT_EQ(raw, c.expected);
    else EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  // An option the target does not offer.
  CGlobalVariable s, t;
  mtest::AddOnOff(t, "off", "on");
  t.m_llMax = 5;
  int64_t raw = 0;
  std::string reason;
  EXPECT_TRUE(ConvertForTarget(s, 1, t, *target, raw, reason));
  EXPECT_FALSE(ConvertForTarget(s, 2, t, *target, raw, reason));
  EXPECT_NE(reason.find("目标无此选项"), std::string::npos);
}

TEST(SlaveCopy, GroupTreeAndSourceVariables) {
  auto d = mtest::MakeDictionary("G");
  for (const char* g : {"A", "AB", "B", "AC", "ABC", "C1X"}) mtest::AddGroup(*d, g, g);
  AddEntry(*d, {"P1", "A", 1});
  AddEntry(*d, {"P2", "AB", 2});
  AddEntry(*d, {"P3", "AC", 3});
  AddEntry(*d, {"P4", "B", 4});
  std::vector<GroupNode> tree = BuildGroupTree(*d);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].group->m_strNumber, "A");
  ASSERT_EQ(tree[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[0].group->m_strNumber, "AB");
  EXPECT_EQ(tree[0].children[0].children.at(0).group->m_strNumber, "ABC");
  EXPECT_EQ(tree[0].children[1].group->m_strNumber, "AC");
  EXPECT_EQ(tree[1].group->m_strNumber, "B");
  auto m = BuildProjectModule(d, "1");
  std::vector<std::string> codes;
  for (CProjectVariable* v : CopySourceVariables(*m, {"AB", "AC"})) codes.push_back(v->m_strCode);
  EXPECT_EQ(codes, (std::vector<std::string>{"P2", "P3"}));
}

TEST(MachineCompare, TwoSlaveRows) {
  auto d = mtest::MakeDictionary("C");
  AddEntry(*d, {"P1", "1", 1});
  AddEntry(*d, {"P2", "1", 2, 16, 0, 0, 2});      // read-only
  AddEntry(*d, {"P3", "1", 3, 16, 0, 4});         // hidden
  AddEntry(*d, {"P4", "1", 4, 16, 0, 0, 0, 2});   // factory level
  mtest::AddOnOff(*AddEntry(*d, {"P5", "1", 5}), "关", "开");
  AddEntry(*d, {"P6", "1", 6});
  auto d2 = mtest::MakeDictionary("C2");  // lacks P6, scales P1 with one decimal
  AddEntry(*d2, {"P1", "1", 1, 16, 1});
  for (const char* c : {"P2", "P3", "P4"}) AddEntry(*d2, {c, "1", 2});
  mtest::AddOnOff(*AddEntry(*d2, {"P5", "1", 5}), "关", "开");
  auto m1 = BuildProjectModule(d, "1"), m2 = BuildProjectModule(d, "2"), m3 = BuildProjectModule(d2, "3");
  EXPECT_TRUE(CompareSlaves(*m1, *m2, {}).empty());
  for (const char* c : {"P1", "P2", "P3", "P4", "P5", "P6"}) SetValue(*m2, c, 1);
  auto rows = CompareSlaves(*m1, *m2, {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].m_strCode, "P1");
  EXPECT_EQ(rows[1].m_strCode, "P5");
  EXPECT_EQ(rows[1].m_strValue1, "关");
  EXPECT_EQ(rows[1].m_strValue2, "开");
  EXPECT_EQ(rows[2].m_strCode, "P6");
  // Another model: 12 on slave 1 and 12.0 (raw 120) on slave 3 are equal.
  SetValue(*m1, "P1", 12);
  SetValue(*m3, "P1", 120);
  EXPECT_TRUE(CompareSlaves(*m1, *m3, {}).empty());
  SetValue(*m3, "P1", 121);
  rows = CompareSlaves(*m1, *m3, {});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].m_strValue2, "12.1");
  // A value that was not read shows as "--".
  rows = CompareSlaves(*m1, *m1, {{1, "P6"}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].m_strValue1, "--");
}

TEST(MachineCompare, RecipeRows) {
  TwoSlaves p;
  AddEntry(*p.d1, {"P0009", "1", 0x0009, 16, 0, 0, 2});  // read-only
  p.m1 = BuildProjectModule(p.d1, "1");
  SetValue(*p.m1, "P0001", 123);
  SetValue(*p.m1, "P0002", 31);
  SetValue(*p.m1, "P0009", 1);
  TempDir dir;
  CMachineRecipeFile file;
  ASSERT_TRUE(file.Load(WriteText(dir.Path(), "c.ras",
                                  "[2-x]\nP0002=0x20\nP0001=12.3\n[1-D1]\nP0002=0x1F\nP0009=2\nP0003=8\nP0001=oops\n")));
  auto rows = CompareRecipe(file, p.Modules(), {});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].m_strStation, "2");
  EXPECT_EQ(rows[0].m_strCurrent, "0x1F");
  EXPECT_EQ(rows[0].m_strRecipe, "0x20");
  EXPECT_EQ(rows[1].m_strStation, "1");
  EXPECT_EQ(rows[1].m_pDefinition->GetCode(), "P0001");  // module order, not file order
  EXPECT_EQ(rows[1].m_strRecipe, "oops");
  // The read-only P0009 that differs is listed, and takes the recipe's value.
  EXPECT_EQ(rows[2].m_pDefinition->GetCode(), "P0009");
  EXPECT_EQ(rows[2].m_strCurrent, "1");
  EXPECT_EQ(rows[2].m_strRecipe, "2");
  EXPECT_EQ(FindProjectVariable("P0009", p.m1.get())->m_llValueToWrite, 2);
  // Every value the file names is now the value to write; the unreadable
  // text changed nothing.
  EXPECT_EQ(FindProjectVariable("P0002", p.m2.get())->m_llValueToWrite, 32);
  EXPECT_EQ(FindProjectVariable("P0003", p.m1.get())->m_llValueToWrite, 8);
  EXPECT_EQ(FindProjectVariable("P0001", p.m1.get())->m_llValueToWrite, 123);
}
