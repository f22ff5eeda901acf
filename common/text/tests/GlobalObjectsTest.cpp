#include "GlobalObjects.h"

#include <gtest/gtest.h>

#include <thread>

#include "LanguageTexts.h"

namespace {

TEST(GlobalObjects, BuiltInOrderAndTornDownInReverse) {
  std::vector<std::string> events;
  {
    CGlobalObjects objects([&](std::string_view e) { events.emplace_back(e); });
    EXPECT_TRUE(objects.ScopeTables().Empty());
    EXPECT_TRUE(objects.RepeatedSamplingTables().Empty());
    objects.ScopeTables().Samples[5].push_back(1.5);
    objects.ScopeTables().Lists[1].Add("DI1", 0x1u);
    objects.CommandTextTable(2, [] { return CGlobalObjects::CommandTexts{"a", "b", "c", "d"}; });
    objects.CommandTextTable(0, [] { return CGlobalObjects::CommandTexts{}; });
    events.push_back("exit");
  }
  EXPECT_EQ(events, (std::vector<std::string>{
                        "built scope tables", "built repeated-sampling tables", "built command texts 2",
                        "built command texts 0", "exit", "freed command texts 0", "freed command texts 2",
                        "freed repeated-sampling tables", "freed scope tables"}));
}

TEST(GlobalObjects, CommandTextsAreBuiltOnceOnFirstUse) {
  CGlobalObjects objects;
  std::atomic<int> builds{0};
  auto build = [&] {
    ++builds;
    return CGlobalObjects::CommandTexts{"1", "2", "3", "4"};
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { objects.CommandTextTable(1, build); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(&objects.CommandTextTable(1, build), &objects.CommandTextTable(1, build));
  EXPECT_EQ(objects.CommandTextTable(1, build)[3], "4");
  EXPECT_THROW(objects.CommandTextTable(3, build), std::out_of_range);
}

TEST(GlobalObjects, TheProcessInstanceExistsBeforeALanguageIsChosen) {
  // Built while the program loaded: its tables are there and empty, and a
  // language lookup made that early finds no file.
  EXPECT_TRUE(GlobalObjects().ScopeTables().Empty());
  EXPECT_EQ(&GlobalObjects(), &GlobalObjects());
  SetLanguageFilePath("");
  EXPECT_EQ(GetLangString("IDS_MainFrm_8"), kLangNotFound);
}

TEST(NameValueList, KeepsNamesAndValuesInStep) {
  ScopeSampleTables t;
  t.Lists[0].Add("a", 1);
  t.Lists[0].Add("b", 0xFFFFFFFFu);
  t.Samples[0] = {1, 2, 3};
  ASSERT_EQ(t.Lists[0].Names.size(), t.Lists[0].Values.size());
  EXPECT_EQ(t.Lists[0].Values[1], 0xFFFFFFFFu);
  EXPECT_FALSE(t.Empty());
  t.Clear();
  EXPECT_TRUE(t.Empty());
}

}  // namespace
