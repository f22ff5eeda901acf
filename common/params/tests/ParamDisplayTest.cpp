// The editor's display without its windows: groups and filters, searching,
// cell texts, units, ranges from limiting parameters, colours, the group
// history and the live refresh of the rows on screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "CParaDisplay.h"
#include "CThread.h"
#include "ParamsFixture.h"

namespace {

class ParamDisplayTest : public ParamsDriveTest {
 protected:
  std::vector<std::string> GroupCodes(CParaDisplay& d, const std::string& group) {
    d.ShowSelection(group);
    return d.Codes();
  }
  int RowOf(CParaDisplay& d, const std::string& code) {
    auto codes = d.Codes();
    auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : static_cast<int>(it - codes.begin());
  }
};

TEST_F(ParamDisplayTest, GroupsIncludeSubGroupsAndHonourTheAccessLevel) {
  CParaDisplay d(*m_sys);
  std::vector<std::string> g1 = GroupCodes(d, "1");
  EXPECT_NE(std::find(g1.begin(), g1.end(), "P0000"), g1.end()) << "sub-group 11";
  EXPECT_EQ(std::find(g1.begin(), g1.end(), "P0107"), g1.end()) << "P0107 has level 1";
  EXPECT_EQ(GroupCodes(d, "17").size(), 24u) << "171 and 172, without P0942 of level 1";
  std::vector<std::string> tops;
  for (const CGroupsVal& g : d.TopGroups()) tops.push_back(g.GroupNO);
  EXPECT_EQ(tops, (std::vector<std::string>{"1", "2", "3"})) << "group 4 is for level 2";
  std::vector<std::string> subs;
  for (const CGroupsVal& g : d.SubGroups("2")) subs.push_back(g.GroupNO);
  EXPECT_EQ(subs, (std::vector<std::string>{"21", "22", "23", "24", "27", "28", "29"})) << "25 and 26 have level 1";
  d.SetAccessLevel(2);
  EXPECT_EQ(d.TopGroups().size(), 4u);
  EXPECT_EQ(GroupCodes(d, "4"), (std::vector<std::string>{"P0150", "P1E22"}));
  std::vector<std::string> all = GroupCodes(d, "");
  EXPECT_EQ(std::find(all.begin(), all.end(), "P0500"), all.end()) << "unlisted records are never shown";
}

TEST_F(ParamDisplayTest, SearchAndCompareModesFilterTheRows) {
  CParaDisplay d(*m_sys);
  d.Search("p05");
  EXPECT_EQ(d.Codes(), (std::vector<std::string>{"P0512", "P0513", "P0514", "P0515", "P0516"}))
      << "P0507 and P0550 to P0553 are level 1";
  d.SetAccessLevel(1);
  d.Search("p05");
  EXPECT_EQ(d.Codes(), (std::vector<std::string>{"P0507", "P0512", "P0513", "P0514", "P0515", "P0516", "P0550",
                                                 "P0551", "P0552", "P0553"}));
  d.Search("报警复位");
  EXPECT_EQ(d.Codes().size(), 9u) << "every DI function parameter has the option";
  d.Search("增益");
  EXPECT_EQ(d.Codes().size(), 23u) << "fourteen names and the nine DI functions with the option 增益切换";

  m_sys->UpdateParameter("P0600", [](CDBPARAMETER& p) {
    p.CurValue = 401;
    p.ValueValid = 1;
  });
  m_sys->UpdateParameter("P0601", [](CDBPARAMETER& p) {
    p.CurValue = p.DefaultValue;
    p.ValueValid = 1;
    p.ValueText = "30.0";
  });
  d.SetCompareMode(CParaDisplay::kSetVsFactory);
  d.ShowSelection("21");
  EXPECT_EQ(d.Codes(), std::vector<std::string>{"P0600"});
  d.SetCompareMode(CParaDisplay::kSetVsCurrent);
  d.ShowSelection("21");
  EXPECT_EQ(d.Codes(), (std::vector<std::string>{"P0600", "P0601"}));
  d.SetCompareMode(CParaDisplay::kCurrentVsFactory);
  d.ShowSelection("21");
  EXPECT_EQ(d.Codes().size(), 15u) << "a current value never read (--) differs from every factory value";
}

TEST_F(ParamDisplayTest, CellTextsUnitsRangesAndColours) {
  CParaDisplay d(*m_sys);
  d.SetAccessLevel(1);
  d.ShowSelection("22");
  const int row = RowOf(d, "P0829");
  ASSERT_GE(row, 0);
  EXPECT_EQ(d.CellText(row, CParaDisplay::kSetValue), "--");
  EXPECT_EQ(d.CellText(row, CParaDisplay::kFactoryValue), "3000");
  EXPECT_EQ(d.CellText(row, CParaDisplay::kRange), "[--, --]") << "limits from parameters never read";
  EXPECT_EQ(Record("P0829").Max, 5000) << "the limit becomes the factory value of P0017";
  m_sys->UpdateParameter("P0017", [](CDBPARAMETER& p) { p.ValueText = "4500"; });
  EXPECT_EQ(d.CellText(row, CParaDisplay::kRange), "[--, 4500]");
  EXPECT_EQ(Record("P0829").Max, 4500);
  EXPECT_EQ(d.CellText(row, CParaDisplay::kUnit), "rpm") << "mm/s only on a linear direct-drive model";
  m_sys->m_nLinearDirectDrive = 1;
  EXPECT_EQ(d.CellText(row, CParaDisplay::kUnit), "mm/s");

  // A unit named by an option parameter: the option text after its "-".
  m_sys->UpdateParameter("P0602", [](CDBPARAMETER& p) { p.Unit = "P1353"; });
  m_sys->UpdateParameter("P1353", [](CDBPARAMETER& p) {
    p.ValueText = "1";
    p.Options = {{0, "0-rpm"}, {1, "1-mm/s"}};
  });
  EXPECT_EQ(d.UnitText(Record("P0602")), "mm/s");

  // Colours: legend colours in the code column, grey where the set value
  // differs from the factory value.
  const int p0837 = RowOf(d, "P0837");
  EXPECT_EQ(d.Colors(p0837, CParaDisplay::kCode).background, (CParaDisplay::Rgb{255, 255, 0})) << "RW 1";
  EXPECT_EQ(d.Colors(row, CParaDisplay::kCode).background, (CParaDisplay::Rgb{255, 255, 255}));
  m_sys->UpdateParameter("P0829", [](CDBPARAMETER& p) {
    p.CurValue = 2000;
    p.ValueValid = 1;
  });
  EXPECT_EQ(d.Colors(row, CParaDisplay::kSetValue).background, (CParaDisplay::Rgb{168, 168, 168}));
  EXPECT_EQ(d.Colors(row, CParaDisplay::kCurrentValue).text, (CParaDisplay::Rgb{0, 0, 247}));
  EXPECT_EQ(d.Colors(row, CParaDisplay::kName).background,
            row % 2 ? (CParaDisplay::Rgb{224, 239, 239}) : (CParaDisplay::Rgb{182, 218, 218}));

  // Ticks, reset to factory.
  d.ToggleTick(row);
  EXPECT_TRUE(d.IsTicked(row));
  d.ResetTickedToFactory();
  EXPECT_EQ(Record("P0829").CurValue, 3000);
  d.ToggleTick(row);
  EXPECT_FALSE(d.IsTicked(row));

  d.ShowSelection("11");
  EXPECT_EQ(d.Colors(RowOf(d, "P0011"), CParaDisplay::kCode).background, (CParaDisplay::Rgb{255, 151, 128}))
      << "RW 1 and Effect 1: the power-cycle colour wins";
}

TEST_F(ParamDisplayTest, HistoryKeepsElevenDistinctChoices) {
  CParaDisplay d(*m_sys);
  std::string g;
  d.PushHistory("1");
  EXPECT_FALSE(d.HistoryBack(g)) << "nothing before the first choice";
  d.PushHistory("1");
  d.PushHistory("2");
  d.PushHistory("21");
  EXPECT_EQ(d.History().size(), 3u) << "the same group twice in a row counts once";
  ASSERT_TRUE(d.HistoryBack(g));
  EXPECT_EQ(g, "2");
  ASSERT_TRUE(d.HistoryForward(g));
  EXPECT_EQ(g, "21");
  EXPECT_FALSE(d.HistoryForward(g));
  for (int i = 0; i < 9; ++i) d.PushHistory("x" + std::to_string(i));
  EXPECT_EQ(d.History().size(), 11u);
  EXPECT_EQ(d.History().front(), "2") << "the twelfth choice dropped the oldest";
}

TEST_F(ParamDisplayTest, LiveRefreshReadsOnlyTheRowsOnScreenWithTheirSources) {
  CParaDisplay d(*m_sys);
  d.m_readPauseMs = 0;
  d.SetAccessLevel(1);
  d.ShowSelection("2");
  const int row = RowOf(d, "P0829");
  ASSERT_GE(row, 1);
  d.SetVisibleRows(row, 1);  // one row on screen (P0829) and the one after it
  m_sim.Registers().Set16(0x081D, 2500);
  m_sim.Registers().Set16(0x0011, 4000);
  EXPECT_EQ(d.RefreshVisibleParameters(nullptr), 4);
  EXPECT_EQ(ReadAddresses(), (std::vector<uint16_t>{0x081D, 0x081E, 0x0011, 0x081E}))
      << "the row, its two limiting parameters, then the next row";
  EXPECT_EQ(Record("P0829").ValueText, "2500");
  EXPECT_EQ(Record("P0017").ValueText, "4000");

  // A read that fails shows "--"; nothing is read while disconnected.
  m_sim.GetFaults().DropReplies();
  d.RefreshVisibleParameters(nullptr);
  EXPECT_EQ(Record("P0829").ValueText, "--");
  m_sim.GetFaults().Clear();
  m_sys->m_nConnected = 0;
  m_sim.ClearRequestLog();
  EXPECT_EQ(d.RefreshVisibleParameters(nullptr), 0);
  EXPECT_TRUE(m_sim.RequestLog().empty());
}

}  // namespace
