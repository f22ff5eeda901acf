// Loading the catalogue from parameter databases: the shipped models, the
// schema upgrade, reloads, limits from other parameters, range checks, and
// the I/O definition files.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "CSysParam.h"
#include "DataPrompts.h"
#include "IOConfigReader.h"
#include "RiriDataFixture.h"

namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataprompt::SetHandler([this](void*, const std::string& text, unsigned) {
      m_prompts.push_back(text);
      return dataprompt::kIdOk;
    });
  }
  void TearDown() override { dataprompt::SetHandler(nullptr); }

  // Opens a database of the devices folder and loads its tables.
  bool Load(CSysParam& sys, const std::string& dsn) {
    sys.LoadSettings();
    sys.m_strDSN = dsn;
    return sys.OpenDatabase() && sys.LoadParameterTable() && sys.LoadGroupTable() && sys.LoadOscChannelTable();
  }
  // A database from the shipped schema plus the given SQL text.
  std::string MakeDatabase(const std::string& name, const std::string& sql) {
    std::string extra = m_data.root + "/" + name + ".sql";
    std::ofstream(extra) << sql;
    std::string src = TempRiriData::SourceDir() + "/resources/data/devices/";
    std::string db = m_data.data + "Devices/" + name;
    TempRiriData::BuildDatabase(db, {src + "schema.sql", extra});
    return name;
  }

  TempRiriData m_data;
  std::vector<std::string> m_prompts;
};

TEST_F(CatalogueTest, ShippedModelsLoadCompletely) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(m_data.data + "Devices"))
    files.push_back(e.path().filename().string());
  ASSERT_GE(files.size(), 2u);
  for (const std::string& dsn : files) {
    SCOPED_TRACE(dsn);
    CSysParam sys;
    ASSERT_TRUE(Load(sys, dsn));
    auto list = sys.GetParameterList();
    ASSERT_GT(list.size(), 80u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const CDBPARAMETER& a, const CDBPARAMETER& b) { return a.NUM < b.NUM; }));
    EXPECT_EQ(sys.GetCodeMapSize(), list.size());

    // The file name's version and the drive's identity agree the way the
    // add-device dialog's identification matches them.
    std::string version = dsn.substr(dsn.find('_') + 1);
    version = version.substr(0, version.rfind('.'));
    version.erase(version.find('.'), 1);
    const int fileVersion = std::stoi(version), group = fileVersion / 1000;
    const bool linear = group == 2 || group == 7 || group == 33 || group == 34;
    const int offset = linear ? 0 : (group == 35 || group == 36 ? 2000 : 1000);
    const int modelCode = (fileVersion - offset) / 1000;
    CDBPARAMETER p;
    ASSERT_TRUE(sys.FindParameter("P0200", p));
    EXPECT_EQ(p.DefaultValue, fileVersion - offset);
    ASSERT_TRUE(sys.FindParameter("P0100", p));
    EXPECT_EQ(p.DefaultValue / 10000, linear ? 3 : 2);
    sys.m_nModelCode = modelCode;
    sys.LoadIoConfig();
    ASSERT_FALSE(sys.GetDiDefinitions().empty()) << "model code " << modelCode;
    for (const auto& d : sys.GetDiDefinitions()) {
      EXPECT_TRUE(sys.FindParameter(d.FuncName, p)) << d.FuncName;
      EXPECT_TRUE(sys.FindParameter(d.PolarityName, p)) << d.PolarityName;
    }
    for (const auto& d : sys.GetDoDefinitions()) EXPECT_TRUE(sys.FindParameter(d.FuncName, p)) << d.FuncName;

    EXPECT_FALSE(sys.FindParameter("P0500", p)) << "registers that are not listed stay out of the catalogue";
    ASSERT_TRUE(sys.FindParameter("P0300", p));
    EXPECT_EQ(p.Address, 0x0300);
    ASSERT_EQ(p.Options.size(), 13u);
    EXPECT_EQ(p.Options[1].text, "伺服使能");
    EXPECT_TRUE(std::is_sorted(p.Options.begin(), p.Options.end(),
                               [](const CSelectVal& a, const CSelectVal& b) { return a.value < b.value; }));
    ASSERT_TRUE(sys.FindParameter("P0829", p));
    EXPECT_EQ(p.UpperLmtFlag, 1);
    EXPECT_EQ(p.UpperLmtParam, 0x0011);
    EXPECT_EQ(p.LowerLmtParam, 0x081E);
    EXPECT_EQ(p.Max, 0);
    EXPECT_EQ(ParamCodeFromAddress(p.UpperLmtParam), "P0017");
    ASSERT_TRUE(sys.FindParameter("P1351", p));
    EXPECT_EQ(p.Width, 32);
    EXPECT_EQ(p.Sign, 1);
    EXPECT_EQ(p.Min, -2147483648LL);
    ASSERT_TRUE(sys.FindParameter("P0942", p));
    EXPECT_EQ(p.DecimalPlaces, -1);
    ASSERT_TRUE(sys.FindParameter("P0121", p));
    EXPECT_EQ(p.IsNeedFactoryPassword, 1);
    EXPECT_EQ(p.ShowType, 1);
    EXPECT_EQ(p.Effect, 1);

    auto groups = sys.GetGroups();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().GroupNO, "1");
    for (const CDBPARAMETER& q : list)
      EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [&](const CGroupsVal& g) { return g.GroupNO == q.GroupNO; }))
          << q.NUM << " in group " << q.GroupNO;
    auto channels = sys.GetOscChannels();
    ASSERT_FALSE(channels.empty());
    EXPECT_EQ(channels.front().ChanelAddress, 1);
  }
  CSysParam sys;
  ASSERT_TRUE(Load(sys, "ECAT_310.5.mdb"));
  CDBPARAMETER p;
  EXPECT_FALSE(sys.FindParameter("P0030", p)) << "the rotary model has no linear scale";
  EXPECT_TRUE(sys.GetCustoms().empty()) << "the custom list loads only on request";
  ASSERT_TRUE(sys.LoadCustomTable());
  EXPECT_EQ(sys.GetCustoms(), (std::vector<std::string>{"P0600", "P0601", "P0602"}));
  EXPECT_TRUE(m_prompts.empty());
}

TEST_F(CatalogueTest, SchemaUpgradeAddsRwAndEffectOnce) {
  const char* oldTable =
      "create table parameter (NUM TEXT, GroupNO TEXT, Name TEXT, Address INTEGER, Width INTEGER, Sign INTEGER,"
      " DecimalPlaces INTEGER, Unit TEXT, Min DOUBLE, Max DOUBLE, LowerLmtFlag INTEGER, UpperLmtFlag INTEGER,"
      " DefaultValue DOUBLE, CurValue DOUBLE, Input INTEGER, ShowType INTEGER, IsMotorParam INTEGER,"
      " ShowLevel INTEGER, IsNeedFactoryPassword INTEGER, isshow BOOLEAN);"
      "create table selects (NUM TEXT, VALUE INTEGER, DESCRIPTION TEXT);"
      "create table GROUPS (GroupNO TEXT, GroupName TEXT, ShowLevel INTEGER);"
      "create table OSCChanel (ChanelAddress INTEGER, ChanelName TEXT, Sign INTEGER, Precision INTEGER,"
      " Min DOUBLE, Max DOUBLE, Note TEXT);"
      "insert into parameter values ('P0600','21','gain',1536,16,0,1,'0.1Hz',0,65535,0,0,400,400,0,0,0,0,0,true);"
      "insert into parameter values ('P0601','21','gain2',1537,16,0,1,'0.1Hz',0,300.9,0,1,400,400,1,0,0,0,0,true);"
      "insert into parameter values ('P0602','21','mode',1538,16,0,0,'-',0,9,0,0,1,1,1,0,0,0,0,true);"
      "insert into selects values ('P0602',5,'five'),('p0602',1,'one'),('P0602',2,'two');"
      "insert into GROUPS values ('p1','basic',0);"
      "insert into OSCChanel values (2,'  speed  ',1,0,-10,10,'rpm');";
  // The old schema has no RW and Effect; build it without the shipped schema.
  std::string extra = m_data.root + "/old.sql";
  std::ofstream(extra) << oldTable;
  const std::string file = m_data.data + "Devices/OLD_200.1.mdb";
  TempRiriData::BuildDatabase(file, {extra});

  CSysParam sys;
  ASSERT_TRUE(Load(sys, "OLD_200.1.mdb"));
  const std::string columns = TempRiriData::Sqlite(file, "select name || ':' || type || ':' || dflt_value "
                                                         "from pragma_table_info('parameter') where name in ('RW','Effect')");
  EXPECT_EQ(columns, "RW:INTEGER:0\nEffect:INTEGER:0\n");
  EXPECT_EQ(TempRiriData::Sqlite(file, "select count(*) from parameter where RW = 0 and Effect = 0"), "3\n");

  CDBPARAMETER p;
  ASSERT_TRUE(sys.FindParameter("P0601", p));
  EXPECT_EQ(p.UpperLmtParam, 300) << "a limit address is truncated";
  EXPECT_EQ(p.Max, 0);
  EXPECT_TRUE(p.Options.empty()) << "option parameter without rows in selects";
  ASSERT_TRUE(sys.FindParameter("P0602", p));
  ASSERT_EQ(p.Options.size(), 3u) << "options found by code in any letter case";
  EXPECT_EQ(p.Options[0].text, "one");
  EXPECT_EQ(p.Options[2].text, "five");
  auto groups = sys.GetGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].GroupNO, "P1");
  EXPECT_EQ(sys.GetOscChannels().at(0).ChanelName, "speed");

  // A second load must not run the upgrade again (which would reset RW).
  TempRiriData::Sqlite(file, "update parameter set RW = 2 where NUM = 'P0600'");
  CSysParam again;
  ASSERT_TRUE(Load(again, "OLD_200.1.mdb"));
  ASSERT_TRUE(again.FindParameter("P0600", p));
  EXPECT_EQ(p.RW, 2);
}

TEST_F(CatalogueTest, ReloadForgetsCodesOfTheEarlierModel) {
  MakeDatabase("SMALL_210.1.mdb",
               "insert into parameter (NUM, Address, Width, isshow) values ('P0600', 1536, 16, true);"
               "insert into GROUPS values ('2', 'ctl', 0);");
  CSysParam sys;
  ASSERT_TRUE(Load(sys, "ECAT_210.5.mdb"));
  CDBPARAMETER p;
  ASSERT_TRUE(sys.FindParameter("P1351", p));
  ASSERT_TRUE(Load(sys, "SMALL_210.1.mdb"));
  EXPECT_FALSE(sys.FindParameter("P1351", p)) << "a write by code must not reach the other model's address";
  EXPECT_TRUE(sys.FindParameter("P0600", p));
  EXPECT_EQ(sys.GetCodeMapSize(), 1u);
}

TEST_F(CatalogueTest, RangeChecksAndTexts) {
  MakeDatabase("RANGE_210.2.mdb",
               "insert into parameter (NUM, Name, Address, Width, DecimalPlaces, Unit, Min, Max, isshow) values"
               " ('P0602', '积分时间', 1538, 16, 1, '0.1ms', 0, 65535, true),"
               " ('P0700', 'free', 1792, 16, 0, '-', -5, 5, true);"
               "insert into GROUPS values ('2', 'ctl', 0);");
  CSysParam sys;
  ASSERT_TRUE(Load(sys, "RANGE_210.2.mdb"));
  std::string message = "stale";
  EXPECT_TRUE(sys.CheckParamRange("P0602", 6553.5, message));
  EXPECT_EQ(message, "");
  EXPECT_FALSE(sys.CheckParamRange("P0602", 6553.6, message));
  EXPECT_EQ(message, "积分时间超出设定范围[0.0, 6553.5]");
  EXPECT_FALSE(sys.CheckParamRange("P0602", -0.1, message));
  EXPECT_TRUE(sys.CheckParamRange("P9999", 1e12, message)) << "codes outside the catalogue pass";
  EXPECT_EQ(sys.GetParamRangeText("P0602"), "ms [0.0, 6553.5]");
  EXPECT_EQ(sys.GetParamRangeText("P0700"), " [-5, 5]");
  EXPECT_EQ(sys.GetParamRangeText("P9999"), "");

  sys.UpdateParameter("P0602", [](CDBPARAMETER& r) {
    r.Selected = 1;
    r.ValueValid = 1;
  });
  sys.UpdateParameter("P7777", [](CDBPARAMETER& r) { EXPECT_EQ(r.Width, 0); });
  CDBPARAMETER p;
  ASSERT_TRUE(sys.FindParameter("P0602", p));
  EXPECT_EQ(p.Selected, 1);
  EXPECT_FALSE(sys.FindListedParameter("P7777", p)) << "find-or-add does not list the new record";
  sys.ClearParameterMarks();
  ASSERT_TRUE(sys.FindParameter("P0602", p));
  EXPECT_EQ(p.Selected + p.ValueValid, 0);
}

TEST_F(CatalogueTest, FailuresOfTheLoaders) {
  CSysParam sys;
  sys.LoadSettings();
  EXPECT_FALSE(sys.LoadParameterTable()) << "no connection";
  EXPECT_FALSE(sys.LoadGroupTable());
  sys.m_strDSN = "MISSING_210.0.mdb";
  EXPECT_FALSE(sys.OpenDatabase());
  EXPECT_TRUE(m_prompts.empty()) << "silent without a connection";

  MakeDatabase("NOGROUPS_210.3.mdb", "drop table GROUPS;");
  sys.m_strDSN = "NOGROUPS_210.3.mdb";
  ASSERT_TRUE(sys.OpenDatabase());
  EXPECT_TRUE(sys.LoadParameterTable()) << "an empty parameter table is a success";
  EXPECT_FALSE(sys.LoadGroupTable());
  ASSERT_EQ(m_prompts.size(), 1u);
  EXPECT_EQ(m_prompts[0], "Open table Groups failed");
}

TEST_F(CatalogueTest, LoadAllBringsInTheDiDoDefinitions) {
  CSysParam sys;
  sys.m_nModelCode = 2;
  ASSERT_TRUE(sys.LoadAll());
  auto dis = sys.GetDiDefinitions();
  ASSERT_EQ(dis.size(), 9u);
  EXPECT_EQ(dis[7].Name, "HDI1");
  EXPECT_EQ(dis[7].ForceIndex, 7);
  CDBPARAMETER p;
  for (const auto& d : dis) EXPECT_TRUE(sys.FindParameter(d.FuncName, p)) << d.FuncName;
  for (const auto& d : sys.GetDoDefinitions()) EXPECT_TRUE(sys.FindParameter(d.PolarityName, p)) << d.PolarityName;
  EXPECT_EQ(sys.GetDoDefinitions().size(), 5u);

  sys.m_nModelCode = 99;
  sys.LoadIoConfig();
  EXPECT_TRUE(sys.GetDiDefinitions().empty()) << "a model without a file has no terminals";
}

TEST_F(CatalogueTest, WorkersChangeRecordsWhileTheWindowReadsAndReloads) {
  CSysParam sys;
  ASSERT_TRUE(Load(sys, "ECAT_210.5.mdb"));
  const std::string a(64, 'a'), b(200, 'b');
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (int i = 0; !stop; ++i)
      sys.UpdateParameter("P0600", [&](CDBPARAMETER& r) { r.ValueText = i % 2 ? a : b; });
  });
  int torn = 0;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 2000; ++i) {
      CDBPARAMETER p;
      if (sys.FindParameter("P0600", p) && p.ValueText != a && p.ValueText != b && p.ValueText != "--") ++torn;
    }
    ASSERT_TRUE(sys.LoadParameterTable());
  }
  stop = true;
  worker.join();
  EXPECT_EQ(torn, 0);
}

TEST(IoDefinitions, FileShapes) {
  char tmpl[] = "/tmp/tw_io_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  struct Case {
    const char* xml;
    size_t dis, dos;
    int firstForce;
  } cases[] = {
      {"<Version><DIs><DI Name='DI1' ForceIndex='3'/><Other/><DI Name='DI2'/></DIs><DOs><DO/></DOs></Version>", 2, 1, 3},
      {"<Version><DIs><DI ForceIndex='x1'/></DIs></Version>", 1, 0, 0},
      {"<Version><DOs><DO/><DO/></DOs></Version>", 0, 2, -1},
      {"<Version><DOs><DO/></DOs><DIs><DI/></DIs></Version>", 1, 0, 0},
      {"<Version><DI/><DIs/></Version>", 0, 0, -1},
      {"<Other><DIs><DI/></DIs></Other>", 0, 0, -1},
      {"<Version><DIs><DI></DIs>", 0, 0, -1},
  };
  std::vector<IOConfigParam> dis(4), dos(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    std::ofstream(dir + "/t.xml") << c.xml;
    ReadDiDoDefinitions(dir + "/t.xml", dis, dos);
    EXPECT_EQ(dis.size(), c.dis);
    EXPECT_EQ(dos.size(), c.dos);
    if (c.firstForce >= 0 && !dis.empty()) EXPECT_EQ(dis[0].ForceIndex, c.firstForce);
  }
  ReadDiDoDefinitions(dir + "/none.xml", dis, dos);
  EXPECT_TRUE(dis.empty() && dos.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
