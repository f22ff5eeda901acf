// setting.ini and config.ini: branding, serial settings, database names per
// interface locale, port aliases, write-back that keeps the rest of the
// file, and the line-format parsing of the connection.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "CPortTable.h"
#include "CSysParam.h"
#include "IniHelpers.h"
#include "RiriDataFixture.h"
#include "common/ini/ThreadLocale.h"
#include "common/ini/GbkText.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { tw::SetThreadLocale(2052); }
  void WriteConfig(const std::string& text) { ASSERT_TRUE(tw::WriteGbkTextFile(m_data.data + "config.ini", text)); }
  std::string Config() {
    std::string text;
    tw::ReadGbkTextFile(m_data.data + "config.ini", text);
    return text;
  }
  TempRiriData m_data;
};

TEST_F(SettingsTest, ShippedFilesRead) {
  CSysParam sys;
  EXPECT_EQ(sys.m_branding.Language, "ChineseS");
  EXPECT_EQ(sys.m_branding.ShowOwner, 1);
  EXPECT_EQ(sys.m_branding.FontColor, 0xC0C0C0u);
  EXPECT_EQ(sys.m_branding.SeriesName, "DD3系列;DD2系列");
  sys.LoadSettings();
  EXPECT_EQ(sys.ComNum, 1);
  EXPECT_EQ(sys.ComBaud, 57600);
  EXPECT_EQ(sys.ModAddr, 1);
  EXPECT_EQ(sys.Protocol, "8-N-2");
  EXPECT_EQ(sys.m_strDSN, "ECAT_210.5.mdb");
  EXPECT_EQ(sys.EnableReconnect, 1);
  EXPECT_EQ(sys.StartFactoryPermissions, 0);
  EXPECT_EQ(sys.m_strDevicesFolder, m_data.data + "Devices/");
}

TEST_F(SettingsTest, SerialNumbersAreReadWholeAndRefusedByName) {
  struct Row {
    const char* value;
    int station;  // what ModAddr becomes
    bool refused;
  } rows[] = {{"300", 1, true}, {"-1", 1, true}, {"12abc", 1, true}, {"0", 1, true}, {"248", 1, true},
              {"abc", 1, true}, {"247", 247, false}, {" 12 ", 12, false}, {"1", 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    WriteConfig(std::string("[SerialPort]\r\nComNum=3\r\nComBaud=19200x\r\nModAddr=") + r.value + "\r\n");
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.ModAddr, r.station);
    EXPECT_EQ(sys.ComNum, 3);
    EXPECT_EQ(sys.ComBaud, 57600) << "19200x is not a number";
    const auto& w = sys.SettingsWarnings();
    ASSERT_EQ(w.size(), r.refused ? 2u : 1u);
    EXPECT_NE(w[0].find("ComBaud"), std::string::npos);
    EXPECT_NE(w[0].find("config.ini"), std::string::npos);
    if (r.refused) EXPECT_NE(w[1].find("ModAddr"), std::string::npos);
  }
}

TEST_F(SettingsTest, PortNumbersAboveTheSystemsNeedTheirDeviceNamed) {
  struct Row {
    const char* lines;
    int port;
    bool refused;
  } rows[] = {{"ComNum=255\r\n", 255, false},
              {"ComNum=256\r\n", 1, true},
              {"ComNum=300\r\nDevice300=/dev/pts/9\r\n", 300, false},
              {"ComNum=300\r\nDevice301=/dev/pts/9\r\n", 1, true},
              {"ComNum=0\r\nDevice0=/dev/pts/9\r\n", 1, true},
              {"ComNum=99999999999\r\nDevice99999999999=/dev/pts/9\r\n", 1, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lines);
    WriteConfig(std::string("[SerialPort]\r\n") + r.lines);
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.ComNum, r.port);
    const auto& w = sys.SettingsWarnings();
    ASSERT_EQ(w.size(), r.refused ? 1u : 0u);
    if (r.refused) EXPECT_NE(w[0].find("ComNum"), std::string::npos);
  }
}

TEST_F(SettingsTest, BrandingDefaults) {
  ASSERT_TRUE(tw::WriteGbkTextFile(m_data.data + "setting.ini",
                                   "[setting]\r\nshowowner=2\r\nBgColor=16711680\r\nFontSize=150\r\n"));
  CSysParam sys;
  EXPECT_EQ(sys.m_branding.FontColor, 0u) << "a missing colour is black, not the built-in grey";
  EXPECT_EQ(sys.m_branding.BgColor, 0xFF0000u);
  EXPECT_EQ(sys.m_branding.ShowOwner, 0) << "only exactly 1 shows the owner";
  EXPECT_EQ(sys.m_branding.FontSize, 150);
  std::filesystem::remove(m_data.data + "setting.ini");
  CSysParam none;
  EXPECT_EQ(none.m_branding.ShowOwner, 1);
  EXPECT_EQ(none.m_branding.FontSize, 200);
}

TEST_F(SettingsTest, DatabaseNamePerLocale) {
  WriteConfig("; connection\r\n[Database]\r\nDSN=S_210.5.mdb\r\n[DatabaseT]\r\nDSN=T_210.5.mdb\r\n"
              "[DatabaseE]\r\nDSN=E_210.5.mdb\r\n[Other]\r\nKeep = this line   \r\n");
  struct { int lcid; const char* dsn; } cases[] = {
      {2052, "S_210.5.mdb"}, {1028, "T_210.5.mdb"}, {1033, "E_210.5.mdb"}, {1031, "held.mdb"}};
  for (const auto& c : cases) {
    tw::SetThreadLocale(c.lcid);
    CSysParam sys;
    sys.m_strDSN = "held.mdb";
    sys.LoadSettings();
    EXPECT_EQ(sys.m_strDSN, c.dsn) << c.lcid;
  }
  tw::SetThreadLocale(1031);
  {
    CSysParam sys;
    sys.LoadSettings();
    sys.m_strDSN = "changed.mdb";
    sys.ComNum = 7;
  }  // written back at destruction
  std::string text = Config();
  EXPECT_EQ(text.find("changed.mdb"), std::string::npos) << "no DSN written under an unknown locale";
  EXPECT_NE(text.find("ComNum=7\r\n"), std::string::npos);
  EXPECT_NE(text.find("; connection\r\n[Database]\r\nDSN=S_210.5.mdb\r\n"), std::string::npos);
  EXPECT_NE(text.find("Keep = this line   \r\n"), std::string::npos) << "other lines stay byte for byte";

  tw::SetThreadLocale(1033);
  CSysParam sys;
  sys.LoadSettings();
  sys.m_strDSN = "中文_310.5.mdb";
  sys.ModAddr = 3;
  EXPECT_EQ(sys.SaveSettings(), 1);
  text = Config();
  EXPECT_NE(text.find("[DatabaseE]\r\nDSN=中文_310.5.mdb\r\n"), std::string::npos);
  EXPECT_NE(text.find("ModAddr=3"), std::string::npos);
  std::string raw;
  tw::ReadFileBytes(m_data.data + "config.ini", raw);
  EXPECT_NE(raw.find(tw::Utf8ToGbk("中文_310.5.mdb")), std::string::npos) << "the file is GBK";
}

// A config.ini the program cannot read is not rewritten from the settings
// alone: the save fails, says why, and the file stays.
TEST_F(SettingsTest, ASaveOverAConfigIniThatCannotBeReadFailsAndKeepsIt) {
  CSysParam sys;
  sys.LoadSettings();
  const std::string path = m_data.data + "config.ini";
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(sys.SaveSettings(), 0);
  EXPECT_EQ(sys.SaveError(), EISDIR);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(::rmdir(path.c_str()), 0);
}

// A config.ini saved as UTF-16 (Notepad's "Unicode") is no file of keys the
// program can read: every setting keeps its default, the start-up message
// names the file, and the save at the end leaves it as it was.
TEST_F(SettingsTest, AUtf16ConfigIniIsNamedAndNeverSavedOver) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("[SerialPort]\r\nComNum=3\r\nModAddr=5\r\n")) utf16 += std::string{c, '\0'};
  const std::string path = m_data.data + "config.ini";
  ASSERT_TRUE(tw::WriteFileBytes(path, utf16));
  {
    CSysParam sys;
    sys.LoadSettings();
    EXPECT_EQ(sys.ComNum, 1);
    EXPECT_EQ(sys.ModAddr, 1);
    ASSERT_EQ(sys.SettingsWarnings().size(), 1u);
    const std::string& w = sys.SettingsWarnings()[0];
    EXPECT_NE(w.find(path), std::string::npos) << w;
    EXPECT_NE(w.find("UTF-16"), std::string::npos) << w;
    EXPECT_EQ(sys.SaveSettings(), 0);
    EXPECT_EQ(sys.SaveError(), EILSEQ);
  }
  std::string raw;
  tw::ReadFileBytes(path, raw);
  EXPECT_EQ(raw, utf16) << "the file stays as it was, at the end too";
}

TEST_F(SettingsTest, SerialSettingsAndPortAliases) {
  WriteConfig("[serialport]\ncomnum = 12\nComBaud=115200\nModAddr=0\nProtocol=\"8-E-1\"\n"
              "Device12=/dev/pts/77\nDEVICE3 = /tmp/link-a\nDeviceX=/dev/null\nDevice4=relative/path\n");
  CSysParam sys;
  sys.LoadSettings();
  EXPECT_EQ(sys.ComNum, 12);
  EXPECT_EQ(sys.ComBaud, 115200);
  EXPECT_EQ(sys.ModAddr, 1) << "station 0 is the broadcast, which no drive answers: refused, the default used";
  EXPECT_EQ(sys.Protocol, "8-E-1");
  EXPECT_EQ(CPortTable::DevicePath(12), "/dev/pts/77");
  EXPECT_EQ(CPortTable::DevicePath(3), "/tmp/link-a");
  EXPECT_EQ(CPortTable::DevicePath(4), "");
  std::vector<std::string> ports{"stale"};
  EnumSerialPorts(ports);
  EXPECT_EQ(ports, (std::vector<std::string>{"COM3", "COM12"}));
}

TEST(LineFormat, ParityAndStopBits) {
  struct { const char* protocol; int parity, stop; } cases[] = {
      {"8-N-2", 0, 2}, {"8-E-1", 2, 0}, {"8-O-1", 1, 0}, {"8-N-1", 0, 0}, {"8-X-3", 0, 2},
      {"8-E", 2, 2},   {"8", 0, 2},     {"8-O-", 1, 2},
  };
  for (const auto& c : cases) {
    int parity = -1, stop = -1;
    CSysParam::ParseLineFormat(c.protocol, parity, stop);
    EXPECT_EQ(parity, c.parity) << c.protocol;
    EXPECT_EQ(stop, c.stop) << c.protocol;
  }
}

TEST_F(SettingsTest, IniHelpers) {
  const std::string path = m_data.root + "/g.ini";
  tw::WriteGbkTextFile(path, "[A]\nk = 1\n; note\nk=2\nnoequals\n x = y = z \n[B]\n[a]\nk=3\n");
  std::map<std::string, std::string> entries{{"x", "kept"}};
  EXPECT_EQ(GetIniSectionEntries(path, "a", entries), 1);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries["k"], "1") << "first of two lines wins";
  EXPECT_EQ(entries["x"], "kept") << "the map is not emptied first";
  std::vector<std::string> names{"pre"};
  EXPECT_EQ(GetIniSectionNames(names, path), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"pre", "A", "B"}));
  EXPECT_EQ(ReadIniString(path, "a", "K", "d"), "1");
  EXPECT_EQ(ReadIniString(path, "a", "none", "dflt"), "dflt");
  tw::WriteGbkTextFile(path, "[A]\nlong=" + std::string(400, 'v') + "\n");
  EXPECT_EQ(ReadIniString(path, "A", "long", "").size(), 259u);

  std::string big;
  for (int i = 0; i < 1200; ++i) big += "[section_number_" + std::to_string(i) + "]\n";
  tw::WriteGbkTextFile(path, big);
  names.clear();
  EXPECT_EQ(GetIniSectionNames(names, path), 0) << "more than 8192 bytes of names";
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(GetIniSectionNames(names, m_data.root + "/missing.ini"), 1);
}

}  // namespace
