// The generated parameter help pages: one page a listed parameter of every
// shipped database in each language, what a page says, and how the editor
// finds the page of the language it runs in.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CSysParam.h"
#include "DriveServices.h"
#include "HelpPages.h"
#include "ParamLimits.h"
#include "TempDir.h"
#include "common/ini/DataFolder.h"
#include "common/ini/ThreadLocale.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HelpPages, EveryListedParameterOfEveryDatabaseHasItsPageInEachLanguage) {
  const std::string data = TW_SHIPPED_DATA_DIR, help = TW_HELP_DIR;
  tw::SetDataFolder(data);
  struct Language {
    const char* folder;
    const char* rangeLabel;
  } languages[] = {{"", "取值范围"}, {"chinese_T/", "取值範圍"}, {"english_US/", "Range"}};
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(data + "Devices"))
    if (entry.path().extension() == ".mdb") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  std::set<std::string> seriesSeen;
  for (const std::string& file : files) {
    CSysParam sys;
    sys.m_strDevicesFolder = data + "Devices/";
    sys.m_strDSN = file;
    ASSERT_TRUE(sys.OpenDatabase() && sys.LoadParameterTable() && sys.LoadGroupTable()) << sys.m_strDSN;
    const std::string series = HelpSeriesFolder(helppages::ModelCodeOfDatabase(sys.m_strDSN));
    // Models of one series share its pages: the first database of the
    // series gives the factory values (the firmware version differs).
    const bool firstOfSeries = seriesSeen.insert(series).second;
    const auto params = sys.GetParameterList();
    ASSERT_FALSE(params.empty());
    for (const CDBPARAMETER& listed : params) {
      CDBPARAMETER p;
      ASSERT_TRUE(sys.FindParameter(listed.NUM, p));
      for (const Language& l : languages) {
        SCOPED_TRACE(sys.m_strDSN + " " + p.NUM + " " + l.folder);
        // The series' own page where its database differs, else the general one.
        fs::path page = help + l.folder + series + p.NUM + ".html";
        if (!fs::exists(page)) page = help + l.folder + p.NUM + ".html";
        ASSERT_TRUE(fs::exists(page));
        const std::string text = Read(page);
        EXPECT_TRUE(Contains(text, "<h2>" + helppages::Escape(p.NUM + " " + p.Name) + "</h2>"));
        EXPECT_TRUE(Contains(text, l.rangeLabel));
        EXPECT_TRUE(Contains(text, helppages::Escape(paramlimits::RangeText(sys, p))));
        if (firstOfSeries) EXPECT_TRUE(Contains(text, helppages::Escape(p.RawToDisplayText(p.DefaultValue))));
        for (const CSelectVal& o : p.Options) EXPECT_TRUE(Contains(text, helppages::Escape(o.text)));
      }
    }
  }
  EXPECT_GE(files.size(), 2u);
  for (const Language& l : languages) {
    EXPECT_TRUE(fs::exists(help + l.folder + "blank.html")) << l.folder;
    EXPECT_TRUE(Contains(Read(help + l.folder + "index.html"), "href=\"P0011.html\"")) << l.folder;
  }
  tw::SetDataFolder("");
}

// The pages the help command opens lead to the parameter pages of their
// languages, and every link of theirs and of the lists reaches a page.
TEST(HelpPages, TheHelpCommandsPagesLinkToTheParameterPages) {
  const std::regex href("href=\"([^\"]+)\"");
  struct Start {
    const char* page;
    std::vector<std::string> lists;
  } starts[] = {{"Tessaline/index.html", {"../Help/index.html", "../Help/chinese_T/index.html"}},
                {"Tessaline(En)/index.html", {"../Help/english_US/index.html"}},
                {"QuillfenHelp/index.html", {"../Help/index.html", "../Help/chinese_T/index.html"}},
                {"QuillfenHelp(En)/index.html", {"../Help/english_US/index.html"}}};
  for (const Start& s : starts) {
    const fs::path page = fs::path(TW_PROGRAM_DIR) / s.page;
    if (!fs::exists(page)) GTEST_SKIP() << "the help command's pages are not part of this build";
    const std::string text = Read(page);
    std::vector<std::string> links;
    for (std::sregex_iterator m(text.begin(), text.end(), href), end; m != end; ++m) links.push_back((*m)[1]);
    EXPECT_EQ(links, s.lists) << s.page;
    for (const std::string& list : links) {
      const fs::path index = page.parent_path() / list;
      ASSERT_TRUE(fs::exists(index)) << index;
      const std::string listed = Read(index);
      int n = 0;
      for (std::sregex_iterator m(listed.begin(), listed.end(), href), end; m != end; ++m, ++n)
        EXPECT_TRUE(fs::exists(index.parent_path() / (*m)[1].str())) << index << " " << (*m)[1];
      EXPECT_GT(n, 50) << index;
    }
  }
}

TEST(HelpPages, APageSaysWhatTheCatalogueHolds) {
  CDBPARAMETER p;
  p.NUM = "P0512";
  p.Name = "A<B & \"C\"";
  p.Address = 0x050C;
  p.Width = 32;
  p.Sign = 1;
  p.RW = 1;
  p.Effect = 1;
  p.Unit = "0.1ms";
  p.DecimalPlaces = 1;
  p.DefaultValue = 1;
  p.Input = 1;
  p.Options = {{0, "关闭"}, {1, "打开 <快>"}};
  p.ShowLevel = 2;
  p.IsNeedFactoryPassword = 1;
  p.IsMotorParam = 1;
  p.LowerLmtFlag = 1;
  p.LowerLmtParam = 0x0601;
  helppages::Labels l;
  for (int n = 1; n <= 25; ++n) l.text[n] = "L" + std::to_string(n) + (n == 14 || n == 20 ? "[%s]" : n == 15 ? "[%s|%s]" : "");
  const std::string page = helppages::ParameterPage(p, {"[P0601, 10.0]", "Top > Sub"}, l);
  const char* expected[] = {
      "<title>P0512 A&lt;B &amp; &quot;C&quot;</title>", "<td>P0512</td>", "<td>[P0601, 10.0]</td>", "<td>ms</td>",
      "<td>打开 &lt;快&gt;</td>",  // the factory value shows as its option
      "<td>L10</td>",             // only while the servo is off
      "L14[Top &gt; Sub]", "L15[0x050C|32]", "L25", "L12", "L20[P0601]", "L17", "L18", "L19",
      "<td align=\"right\">1</td><td>打开 &lt;快&gt;</td>"};
  for (const char* e : expected) EXPECT_TRUE(Contains(page, e)) << e << "\n" << page;
  EXPECT_FALSE(Contains(page, "L13")) << "a parameter taking effect after power-up says nothing of at once";
  EXPECT_FALSE(Contains(page, "A<B"));
  // A read-only parameter: no word on when a change takes effect.
  p.RW = 2;
  p.Input = 0;
  const std::string readOnly = helppages::ParameterPage(p, {"[0, 1]", ""}, l);
  EXPECT_TRUE(Contains(readOnly, "<td>L11</td>"));
  EXPECT_FALSE(Contains(readOnly, "L12"));
  EXPECT_FALSE(Contains(readOnly, "L7")) << "no option table";
}

TEST(HelpPages, ModelCodesAndGroupPaths) {
  struct { const char* file; int model; } models[] = {{"ECAT_210.5.mdb", 2}, {"ECAT_3310.5.mdb", 33},
                                                     {"PULSE_710.5.mdb", 7}, {"PULSE_3610.5.mdb", 36},
                                                     {"noversion.mdb", 0}};
  for (const auto& m : models) EXPECT_EQ(helppages::ModelCodeOfDatabase(m.file), m.model) << m.file;
  const std::vector<CGroupsVal> groups = {{"1", "基本参数", 0}, {"17", "监控参数", 0}, {"172", "位置", 0}, {"2", "控制", 0}};
  EXPECT_EQ(helppages::GroupPath("172", groups), "基本参数 > 监控参数 > 位置");
  EXPECT_EQ(helppages::GroupPath("2", groups), "控制");
  EXPECT_EQ(helppages::GroupPath("9", groups), "");
}

TEST(HelpPages, TheEditorFindsThePageOfItsLanguageThenOfTheFirst) {
  TempDir dir;
  const std::string help = dir.Path() + "/Help/";
  fs::create_directories(dir.Path() + "/RiriData");
  fs::create_directories(help + "english_US/EL");
  fs::create_directories(help + "EL");
  for (const char* f : {"P0600.html", "P0700.html", "EL/P0512.html", "blank.html", "english_US/P0600.html",
                        "english_US/EL/P0700.html", "english_US/blank.html"})
    std::ofstream(help + f) << f;
  tw::SetDataFolder(dir.Path() + "/RiriData/");
  std::string out;
  struct Case {
    int locale, model;
    const char* page;
    const char* expected;
  } cases[] = {{1033, 2, "P0600", "english_US/P0600.html"}, {1033, 2, "P0700", "english_US/EL/P0700.html"},
               {1033, 1, "P0700", "P0700.html"},  // no English page for series ER: the first language's
               {1033, 2, "P0512", "EL/P0512.html"}, {1033, 2, "P9999", "english_US/blank.html"},
               {2052, 2, "P0600", "P0600.html"},     {1028, 2, "P0600", "P0600.html"},  // no traditional pages here
               {2052, 2, "P9999", "blank.html"}};
  for (const Case& c : cases) {
    tw::SetThreadLocale(c.locale);
    EXPECT_EQ(GetHelpPageUrl(c.page, out, c.model), "file://" + help + c.expected) << c.locale << " " << c.page;
  }
  tw::SetThreadLocale(2052);
  tw::SetDataFolder("");
}

}  // namespace
