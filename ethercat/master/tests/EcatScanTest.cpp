// Database matching, the scan on the test's own adapters, the model built
// from a scan, and the settings file.
#include <gtest/gtest.h>

#include <chrono>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CEtherCATDeviceScan.h"
#include "DataPrompts.h"
#include "EcatSegmentFixture.h"
#include "EtherCATAdapters.h"
#include "EcatSysParam.h"
#include "common/ini/DataFolder.h"
#include "common/ini/GbkText.h"
#include "common/ini/IniProfile.h"
#include "common/ini/ThreadLocale.h"

using namespace ecat;

namespace {

void Touch(const std::string& path) { std::ofstream(path) << ""; }

struct MatchCase {
  int version;
  std::vector<std::string> files;
  int kind;
  std::string chosen;
  int chosenVersion;
};

TEST(DatabaseMatching, ChoosesTheClosestNotNewerOfTheSameThousands) {
  const std::vector<MatchCase> cases = {
      {1052, {"A_105.0.mdb", "A_105.2.mdb"}, 0, "A_105.2.mdb", 1052},
      {1052, {"A_105.0.mdb"}, 0, "A_105.0.mdb", 1050},
      {1052, {"A_105.3.mdb"}, 1, "", 1052},
      {1052, {"A_120.0.mdb"}, 1, "", 1052},
      {1300, {"A_102.0.mdb"}, 1, "", 1300},
      {1300, {"A_104.6.mdb"}, 0, "A_104.6.mdb", 1046},  // difference 254
      {2050, {"A_105.0.mdb"}, 1, "", 2050},
      {0, {"AB_C_105.0.mdb"}, 1, "", 0},  // version text "C_105.0" is no number: no version 0
      {0, {"A.mdb"}, 1, "", 0},
      {1052, {"A_105.2x.mdb", "A_105.0.mdb"}, 0, "A_105.0.mdb", 1050},  // never 1052 from "105.2x"
      {1052, {"A_105.2.txt", "A_105.2.mdb.bak"}, 1, "", 1052},
      {1052, {}, 1, "", 1052},
      {-1, {"A_105.2.mdb"}, 2, "", -1},
  };
  for (const MatchCase& c : cases) {
    std::string dir = ectest::MakeTempDir();
    for (const auto& f : c.files) Touch(dir + "/" + f);
    ScannedSlave r;
    r.station = 1;
    r.version = c.version;
    CEtherCATDeviceScan::MatchParameterDatabase(r, c.version, dir + "/");
    EXPECT_EQ(r.kind, c.kind) << c.version << " " << testing::PrintToString(c.files);
    EXPECT_EQ(r.text, c.chosen) << c.version;
    EXPECT_EQ(r.version, c.chosenVersion) << c.version;
    ectest::RunCommand("rm -rf " + dir);
  }
  ScannedSlave none;
  CEtherCATDeviceScan::MatchParameterDatabase(none, 1052, "/nonexistent-folder/");
  EXPECT_EQ(none.kind, 1);
}

// The version part of a file name is read whole: a name that only starts
// with a number gives no version.
TEST(DatabaseMatching, FileVersionIsTheWholeVersionText) {
  const struct {
    const char* name;
    int version;  // -1: no version
  } cases[] = {
      {"A_.mdb", -1},        {"A_abc.mdb", -1},    {"A_12abc.mdb", -1}, {"A_nan.mdb", -1},  {"A_inf.mdb", -1},
      {"A_1e309.mdb", -1},   {"A_1,5.mdb", -1},    {"A_105.2.3.mdb", -1}, {"A.mdb", -1},    {"AB_C_105.0.mdb", -1},
      {"A_1e300.mdb", -1},  // beyond an int
      {"A_ 12.mdb", 120},    {"A_105.2.mdb", 1052}, {"A_105.mdb", 1050}, {"105.2.mdb", 1052}, {"ECAT_210.5.mdb", 2105},
      {"ECAT_3510.5.mdb", 35105}, {"A_104.6.mdb", 1046}, {"A_-1.5.mdb", -15},
  };
  for (const auto& c : cases) {
    int version = -7;
    EXPECT_EQ(CEtherCATDeviceScan::FileVersion(c.name, &version), c.version != -1) << c.name;
    EXPECT_EQ(version, c.version != -1 ? c.version : -7) << c.name;
  }
}

// Every database the program ships names its version whole.
TEST(DatabaseMatching, EveryShippedDatabaseGivesItsVersion) {
  const char* bin = std::getenv("TW_BINARY_DIR");
  const std::filesystem::path shipped = std::string(bin ? bin : "") + "/bin/RiriData/Devices";
  if (!std::filesystem::is_directory(shipped)) GTEST_SKIP() << "the shipped databases are not built (component resources)";
  int databases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
    if (entry.path().extension() != ".mdb") continue;
    ++databases;
    int version = -1;
    EXPECT_TRUE(CEtherCATDeviceScan::FileVersion(entry.path().filename().string(), &version)) << entry.path();
    EXPECT_GT(version, 0) << entry.path();
  }
  EXPECT_GT(databases, 0);
}

TEST(DatabaseMatching, SlaveDescriptions) {
  ScannedSlave r;
  r.kind = 0;
  r.text = "A_105.2.mdb";
  EXPECT_EQ(CEtherCATDeviceScan::GetSlaveDescription(r), "A_105.2.mdb");
  r.kind = 1;
  r.version = 1052;
  EXPECT_EQ(CEtherCATDeviceScan::GetSlaveDescription(r), "调试软件未集成软件版本：105.2， 请联系厂家人员");
  r.kind = 2;
  EXPECT_EQ(CEtherCATDeviceScan::GetSlaveDescription(r), "非我司设备");
  // A drive that did not answer at all is not taken for another maker's.
  r.silent = true;
  EXPECT_EQ(CEtherCATDeviceScan::GetSlaveDescription(r), "从站未应答");
  r.error = "寄存器0x0200（站号2）：从站2未应答对象0x2002:01（等待700 ms）";
  EXPECT_EQ(CEtherCATDeviceScan::GetSlaveDescription(r), "从站未应答（" + r.error + "）");
  EXPECT_EQ(RemoveFileExtension("drive_105.0.mdb"), "drive_105.0");
  EXPECT_EQ(RemoveFileExtension("drive"), "");
}

void WriteDictionary(const std::string& path, const char* name) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string sql = std::string(R"(
      create table parameter (NUM text, GroupNO text, Name text, Address int, DefaultValue real,
        UpperLmtFlag int, Max real, LowerLmtFlag int, Min real, Unit text, Sign boolean, Width int,
        Input int, RW int, Effect int, IsMotorParam boolean, ShowLevel int, IsNeedFactoryPassword boolean,
        ShowType int, DecimalPlaces int, isshow boolean);
      create table GROUPS (GroupNO text, GroupName text, ShowLevel int);
      create table OSCChanel (ChanelAddress int, ChanelName text, Sign boolean, Precision int, Min real,
        Max real, Note text);
      insert into parameter values ('P0200', 'a', ')") + name + R"(', 512, 0, 0, 9999, 0, 0, '', 0, 16, 0, 2, 0, 0, 1, 0, 0, 1, 1);)";
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_close(db);
}

class ScanTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    data = ectest::MakeTempDir() + "/";
    ectest::RunCommand("mkdir -p " + data + "Devices");
    tw::SetDataFolder(data);
    dataprompt::SetHandler([](void*, const std::string&, unsigned) { return int(dataprompt::kIdOk); });
  }
  void TearDown() override {
    dataprompt::SetHandler({});
    tw::SetDataFolder("");
    SegmentFixture::TearDown();
    ectest::RunCommand("rm -rf " + data);
  }
  std::string data;
};

TEST_F(ScanTest, ScanMatchesEachSlaveAndBuildsOneModulePerMatchedSlave) {
  StartSegment(3);
  WriteDictionary(data + "Devices/M_210.1.mdb", "version");
  seg.Slave(1).SetVersion(2101);
  seg.Slave(2).SetVersion(2105);
  seg.Slave(3).SetVersion(3000);
  CSysParam sys;
  sys.LoadSettings();
  auto inService = std::make_shared<CECATMaster>(net.master, &sys);
  ASSERT_TRUE(inService->OpenNetwork());
  sys.SetMaster(inService);

  CEtherCATDeviceScan scan(&sys);
  EXPECT_EQ(scan.OnScan(""), 0);  // nothing selected
  EXPECT_EQ(inService->IsPortOpen(), 0) << "the master in service is closed before a scan";
  ASSERT_EQ(scan.OnScan(net.master), 3);
  EXPECT_EQ(scan.GetAdapterDescription(), net.master);
  const auto& r = scan.GetResults();
  EXPECT_EQ(r[0].kind, 0);
  EXPECT_EQ(r[0].text, "M_210.1.mdb");
  EXPECT_EQ(r[1].kind, 0);
  EXPECT_EQ(r[1].version, 2101);
  EXPECT_EQ(r[2].kind, 1);
  EXPECT_EQ(CEtherCATDeviceScan::GetSlaveDescription(r[2]), "调试软件未集成软件版本：300.0， 请联系厂家人员");
  // A drive whose application hangs: listed as not answering, with why,
  // after one reply time-out.
  seg.Slave(2).hung = true;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(scan.OnScan(net.master), 3);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  seg.Slave(2).hung = false;
  EXPECT_EQ(scan.GetResults()[1].kind, 2);
  EXPECT_TRUE(scan.GetResults()[1].silent);
  const std::string hung = CEtherCATDeviceScan::GetSlaveDescription(scan.GetResults()[1]);
  EXPECT_EQ(hung.rfind("从站未应答（register 0x0200 of station 2: slave 2 did not answer object 0x2002:01", 0), 0u) << hung;
  EXPECT_EQ(scan.GetResults()[2].kind, 1);
  ASSERT_EQ(scan.OnScan(net.master), 3);
  ASSERT_EQ(scan.GetResults()[1].kind, 0) << "the drive answers again";

  ASSERT_EQ(BuildProjectFromScan(sys, r), 2);
  EXPECT_EQ(sys.m_pGlobalModuleAgent->GetCount(), 1);  // loaded once for both slaves
  auto one = sys.m_pProjectModuleAgent->FindModule("1");
  auto two = sys.m_pProjectModuleAgent->FindModule("2");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->GetDictionary(), two->GetDictionary());
  EXPECT_EQ(sys.m_pProjectModuleAgent->FindModule("3"), nullptr);
  EXPECT_EQ(sys.GetSelectedModule(), nullptr);

  // A parameter of the selected slave through a new master in service.
  sys.SetSelectedModule(two);
  auto fresh = std::make_shared<CECATMaster>(scan.GetAdapterDescription(), &sys);
  ASSERT_TRUE(fresh->OpenNetwork());
  sys.SetMaster(fresh);
  double v = 0;
  ASSERT_TRUE(fresh->ReadParamValue(2, "P0200", v, 1));
  EXPECT_DOUBLE_EQ(v, 210.5);

  // A rescan clears the model; a module still held keeps its dictionary.
  CProjectVariable* pv = FindProjectVariable("P0200", two.get());
  BuildProjectFromScan(sys, {});
  EXPECT_EQ(sys.m_pProjectModuleAgent->GetCount(), 0);
  EXPECT_EQ(pv->m_pGlobalVariable->GetName(), "version");
}

TEST_F(ScanTest, ScanOfAnEmptySegmentLeavesNoRows) {
  StartSegment(1);
  seg.unplugged = true;
  CSysParam sys;
  sys.LoadSettings();
  CEtherCATDeviceScan scan(&sys);
  EXPECT_EQ(scan.OnScan(net.master), 0);
  EXPECT_TRUE(scan.GetResults().empty());
  EXPECT_EQ(scan.GetAdapterDescription(), "");
}

// Only adapters with a slave are offered; the probe touches only the
// adapters it is given (here the test's own two veth pairs).
TEST_F(ScanTest, ProbeOffersOnlyAdaptersWithSlaves) {
  StartSegment(1);
  ectest::VethNetns empty;
  std::string why;
  ASSERT_TRUE(empty.Create(&why)) << why;
  auto offered = CEtherCATDeviceScan::ProbeAdapters({empty.master, net.master, "no-such-adapter"});
  EXPECT_EQ(offered, std::vector<std::string>{net.master});
  std::vector<std::string> all;
  ListAdapterDescriptions(all);
  EXPECT_NE(std::find(all.begin(), all.end(), net.master), all.end());
  EXPECT_EQ(AdapterNameFromDescription(net.master), net.master);
  EXPECT_EQ(AdapterNameFromDescription(net.master.substr(0, 3)), "");
}

// The shipped databases: the slaves serve their registers with the
// databases' defaults, the scan picks each slave's database by its version.
TEST_F(ScanTest, ShippedDatabasesEndToEnd) {
  const char* bin = std::getenv("TW_BINARY_DIR");
  std::string shipped = std::string(bin ? bin : "") + "/bin/RiriData/Devices/";
  for (const char* f : {"ECAT_210.5.mdb", "ECAT_310.5.mdb"})
    if (!std::ifstream(shipped + f)) GTEST_SKIP() << "the shipped databases are not built (component resources)";
  ectest::RunCommand("cp " + shipped + "ECAT_210.5.mdb " + shipped + "ECAT_310.5.mdb " + data + "Devices/");
  StartSegment(3);
  for (int i = 1; i <= 3; ++i)
    ASSERT_GT(seg.Slave(i).LoadParameterDatabase(data + "Devices/" + (i == 2 ? "ECAT_310.5.mdb" : "ECAT_210.5.mdb")), 50);
  seg.Slave(1).SetVersion(2105);
  seg.Slave(2).SetVersion(3107);
  seg.Slave(3).SetVersion(2105);

  CSysParam sys;
  sys.LoadSettings();
  CEtherCATDeviceScan scan(&sys);
  ASSERT_EQ(scan.OnScan(net.master), 3);
  std::vector<std::string> chosen;
  for (const auto& r : scan.GetResults()) chosen.push_back(CEtherCATDeviceScan::GetSlaveDescription(r));
  EXPECT_EQ(chosen, (std::vector<std::string>{"ECAT_210.5.mdb", "ECAT_310.5.mdb", "ECAT_210.5.mdb"}));
  ASSERT_EQ(BuildProjectFromScan(sys, scan.GetResults()), 3);
  EXPECT_EQ(sys.m_pGlobalModuleAgent->GetCount(), 2);

  auto master = std::make_shared<CECATMaster>(scan.GetAdapterDescription(), &sys);
  ASSERT_TRUE(master->OpenNetwork());
  sys.SetMaster(master);
  sys.SetSelectedModule(sys.m_pProjectModuleAgent->FindModule("2"));
  std::string text;
  ASSERT_TRUE(master->ReadParamText(2, "P0105", text, 1));
  EXPECT_EQ(text, "1048576");
  sys.SetSelectedModule(sys.m_pProjectModuleAgent->FindModule("1"));
  ASSERT_TRUE(master->ReadParamText(1, "P0105", text, 1));
  EXPECT_EQ(text, "131072");
  ASSERT_TRUE(master->WriteParamValue(3, "P0805", -12.5, 1));
  double v = 0;
  ASSERT_TRUE(master->ReadParamValue(3, "P0805", v, 1));
  EXPECT_DOUBLE_EQ(v, -12.5);
  CProjectVariable* pv = FindProjectVariable("P0A01", sys.GetSelectedModule().get());
  ASSERT_NE(pv, nullptr);
  ASSERT_TRUE(master->RefreshParamText(1, "P0A01", 1));
  EXPECT_EQ(pv->GetValueText(), pv->m_pGlobalVariable->RawToDisplayText(2));
  EXPECT_FALSE(pv->GetValueText().empty());
}

// The serial keys are read whole, as the main program reads them: a bad
// value keeps its default and is named; a UTF-16 config.ini is named whole.
TEST(Settings, BadSerialKeysAndAUtf16FileAreNamed) {
  std::string data = ectest::MakeTempDir() + "/";
  tw::SetDataFolder(data);
  const std::string ini = data + "config.ini";
  struct Row {
    std::string bytes;
    int station, baud;
    std::vector<const char*> named;  // what the messages name, in order
  } rows[] = {
      {"[SerialPort]\r\nModAddr=300\r\nComBaud=19200\r\n", 1, 19200, {"ModAddr"}},
      {"[SerialPort]\r\nModAddr=12abc\r\nComBaud=-1\r\n", 1, 57600, {"ComBaud", "ModAddr"}},
      {"[SerialPort]\r\nModAddr=247\r\n", 247, 57600, {}},
      {std::string("\xFF\xFE[\0S\0]\0", 8), 1, 57600, {"UTF-16"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bytes);
    ASSERT_TRUE(tw::WriteFileBytes(ini, r.bytes));
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.m_nStation, r.station);
    EXPECT_EQ(sys.m_nBaudRate, r.baud);
    ASSERT_EQ(sys.SettingsWarnings().size(), r.named.size());
    for (size_t i = 0; i < r.named.size(); ++i) {
      EXPECT_NE(sys.SettingsWarnings()[i].find(r.named[i]), std::string::npos) << sys.SettingsWarnings()[i];
      EXPECT_NE(sys.SettingsWarnings()[i].find(ini), std::string::npos) << sys.SettingsWarnings()[i];
    }
    sys.m_strIniPath.clear();  // no save at its end
  }
  tw::SetDataFolder("");
  ectest::RunCommand("rm -rf " + data);
}

TEST(Settings, DefaultsWrittenBackAtExitAndStationKept) {
  std::string data = ectest::MakeTempDir() + "/";
  tw::SetDataFolder(data);
  {
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.m_nStation, 1);
    EXPECT_EQ(sys.m_nBaudRate, 57600);
    EXPECT_EQ(sys.m_strSerialFormat, "8-N-2");
    EXPECT_EQ(sys.m_bEnableReconnect, 1);
    EXPECT_EQ(sys.m_strDictionaryFolder, data + "Devices/");
    sys.m_nStation = 3;
    sys.m_strDatabaseName = "dsn1";
  }
  std::string ini = data + "config.ini";
  EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ModAddr", 0, ini), 3);
  EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ComBaud", 0, ini), 57600);
  EXPECT_EQ(tw::GetPrivateProfileString("SerialPort", "Protocol", "", ini), "8-N-2");
  EXPECT_EQ(tw::GetPrivateProfileString("Database", "DSN", "", ini), "dsn1");
  {
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.m_nStation, 3);
    EXPECT_EQ(sys.m_strDatabaseName, "dsn1");
  }
  // Another language reads no name and writes none.
  tw::SetThreadLocale(1041);
  {
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.m_strDatabaseName, "");
    sys.m_strDatabaseName = "other";
  }
  tw::SetThreadLocale(tw::kDefaultThreadLocale);
  EXPECT_EQ(tw::GetPrivateProfileString("Database", "DSN", "", ini), "dsn1");
  tw::SetDataFolder("");
  ectest::RunCommand("rm -rf " + data);
}

// The settings go back to config.ini when the program ends. A config.ini
// the program cannot read (a folder in its place) is kept, and the user is
// told which file and why, as the main program tells it.
TEST(EcatSettings, AConfigIniThatCannotBeWrittenIsToldAtTheEnd) {
  const std::string data = ectest::MakeTempDir() + "/";
  tw::SetDataFolder(data);
  std::vector<std::string> texts;
  dataprompt::SetHandler([&](void*, const std::string& t, unsigned) {
    texts.push_back(t);
    return int(dataprompt::kIdOk);
  });
  ASSERT_TRUE(std::filesystem::create_directory(data + "config.ini"));
  {
    CSysParam sys;
    sys.LoadSettings();
    sys.m_nPortNumber = 7;
  }
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "无法写入设置文件：" + data + "config.ini（该位置是一个文件夹）");
  EXPECT_TRUE(std::filesystem::is_directory(data + "config.ini"));

  std::filesystem::remove(data + "config.ini");
  ASSERT_TRUE(tw::WritePrivateProfileString("Database", std::string("Password"), std::string("kept"), data + "config.ini"));
  texts.clear();
  {
    CSysParam sys;
    sys.LoadSettings();
    sys.m_nPortNumber = 7;
  }
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(tw::GetPrivateProfileInt("SerialPort", "ComNum", 0, data + "config.ini"), 7);
  EXPECT_EQ(tw::GetPrivateProfileString("Database", "Password", "", data + "config.ini"), "kept");
  dataprompt::SetHandler({});
  tw::SetDataFolder("");
  std::filesystem::remove_all(data);
}

}  // namespace
