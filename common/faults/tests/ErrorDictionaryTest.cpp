#include "CErrorDictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "CSQLiteDatabase.h"
#include "DebugOutput.h"
#include "FaultCode.h"
#include "TempDir.h"

namespace {

TEST(FaultCode, KeysLevelsAndResetFlagsFromCodeTexts) {
  struct Case {
    const char* text;
    const char* key;
    int level;
    bool resettable;
  };
  const Case cases[] = {
      {"0x1E112000", "E11.1", 1, true},
      {"0x1E11C000", "E11.1", 3, false},
      {"0x1E118000", "E11.1", 0, false},
      {"0x1E114000", "E11.1", 2, false},
      {"0x1E11E000", "E11.1", 3, true},
      {"0x0A906000", "A90.0", 2, true},
      {"0X1e11e000", "E11.1", 3, true},   // any letter case
      {"  0x2E04C000", "E04.2", 3, false},  // blanks before the prefix
      {"12345678", "234.1", 2, true},     // decimal: 12345678 = 0xBC614E
      {"ab0x0E10", "E10.0", 1, false},    // key after the first "0x"
      {"0x1E11", "", 0, false},           // shorter than 8 characters
      {"abcdef0x12", "", 0, false},       // too little after "0x"
      {"", "", 0, false},
  };
  for (const auto& c : cases) {
    std::string key = tw::FaultKeyFromText(c.text);
    EXPECT_EQ(key, c.key) << c.text;
    if (key.empty()) continue;
    uint32_t value = tw::FaultCodeValue(c.text);
    EXPECT_EQ(tw::FaultLevel(value), c.level) << c.text;
    EXPECT_EQ(tw::FaultResettable(value), c.resettable) << c.text;
  }
  EXPECT_EQ(tw::FaultCodeValue("zz"), 0u);
  EXPECT_EQ(tw::FaultCodeValue("0x"), 0u);
}

TEST(FaultCode, KeysOfTheCodesTheDriveReports) {
  const std::pair<uint16_t, const char*> k16[] = {{0x0E11, "0E1.1"}, {0xE111, "E11.1"}, {0, "000.0"}, {0xFFFF, "FFF.F"}};
  for (auto [code, key] : k16) EXPECT_EQ(tw::FaultKey16(code), key) << code;
  const std::pair<uint32_t, const char*> k32[] = {
      {0x10000E11, "E11.1"}, {0x00000A90, "A90.0"}, {0xF0000000, "000.F"}, {0xFFFFFFFF, "FFF.F"}};
  for (auto [code, key] : k32) EXPECT_EQ(tw::FaultKey32(code), key) << code;
}

// A small dictionary file written through the wrapper.
class FaultDictionary : public ::testing::Test {
 protected:
  void Write(const std::vector<std::pair<std::string, std::string>>& devices,
             const std::vector<std::vector<std::string>>& faults, bool withDeviceTable = true) {
    CSQLiteDatabase db;
    std::string error;
    ASSERT_TRUE(db.Open(path, "", "", error));
    ASSERT_TRUE(db.Execute("CREATE TABLE Table_GlbError (a, b, c, d, e, f);", error));
    if (withDeviceTable) {
      ASSERT_TRUE(db.Execute("CREATE TABLE Table_DeviceError (a, b);", error));
    }
    for (const auto& [code, device] : devices) {
      std::unique_ptr<CAbstractRecordset> rs;
      ASSERT_TRUE(db.Query("INSERT INTO Table_DeviceError VALUES (?, ?)", error, rs));
      db.BindText(rs.get(), 0, code, error);
      db.BindText(rs.get(), 1, device, error);
      rs->Step();
    }
    for (const auto& row : faults) {
      std::unique_ptr<CAbstractRecordset> rs;
      ASSERT_TRUE(db.Query("INSERT INTO Table_GlbError VALUES (?, ?, ?, ?, ?, ?)", error, rs));
      for (int i = 0; i < 6; ++i) db.BindText(rs.get(), i, row[static_cast<size_t>(i)], error);
      rs->Step();
    }
  }

  TempDir dir;
  std::string path = dir.File("InnerData.sqlite");
};

TEST_F(FaultDictionary, LoadsFaultsAndDeviceLists) {
  Write({{"0x1E112000", "DD3"},
         {"0x0E102000", "DD3"},
         {"0x1E11", "DD3"},        // too short: skipped
         {"0x9F990000", "DD3"},    // not in the fault table
         {"0x1E112000", "DD3"},    // listed twice
         {"0x0E102000", "  DD2 "}, // stored with blanks
         {"0x0E102000", "   "}},
        {{"0x1E112000", "过压", "制动时过压", "减速过快", "母线电压", "延长减速时间"},
         {"0x0E102000", "过流", "first", "", "", ""},
         {"0x0E10E000", "过流", "second", "c", "d", "r"},  // same key: this row wins
         {"bad", "no key", "", "", "", ""}});
  std::vector<std::string> trace;
  SetDebugTraceSink([&](std::string_view t) { trace.emplace_back(t); });
  CErrorDictionary dict;
  dict.LoadFaultDictionary(path);
  SetDebugTraceSink({});
  EXPECT_EQ(trace, (std::vector<std::string>{"0x1E112000\n", "0x0E102000\n", "0x0E10E000\n", "bad\n"}));
  EXPECT_EQ(dict.FaultCount(), 3u);  // E11.1, E10.0 and the empty key

  CGlbError f;
  ASSERT_TRUE(dict.FindFault32(0x10000E11, f));
  EXPECT_EQ(f.GetCode(), "E11.1");
  EXPECT_EQ(f.GetMainName(), "过压");
  EXPECT_EQ(f.GetSubName(), "制动时过压");
  EXPECT_EQ(f.GetCause(), "减速过快");
  EXPECT_EQ(f.GetDetection(), "母线电压");
  EXPECT_EQ(f.GetRemedy(), "延长减速时间");
  EXPECT_EQ(f.Level, 1);
  EXPECT_NE(f.Resettable, 0);
  ASSERT_TRUE(dict.FindFault16(0xE111, f));
  EXPECT_EQ(f.GetSubName(), "制动时过压");
  ASSERT_TRUE(dict.FindFault16(0xE100, f));
  EXPECT_EQ(f.GetSubName(), "second");
  EXPECT_EQ(f.Level, 3);

  // A failed lookup sets the key and leaves the rest.
  CGlbError miss = f;
  EXPECT_FALSE(dict.FindFault16(0x0E11, miss));
  EXPECT_EQ(miss.GetCode(), "0E1.1");
  EXPECT_EQ(miss.GetSubName(), "second");
  EXPECT_FALSE(dict.FindFault32(0x20000F01, miss));
  EXPECT_EQ(miss.GetCode(), "F01.2");

  std::vector<std::string> names{"kept"};
  dict.GetDeviceNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "DD2", "DD3"}));

  std::vector<CGlbError> faults;
  dict.GetDeviceFaults("DD3", faults);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].GetCode(), "E11.1");
  EXPECT_EQ(faults[1].GetCode(), "E10.0");
  EXPECT_EQ(faults[2].GetCode(), "E11.1");
  dict.GetDeviceFaults("DD2", faults);  // stored as "  DD2 "
  EXPECT_TRUE(faults.empty());
  dict.GetDeviceFaults("  DD2 ", faults);
  EXPECT_EQ(faults.size(), 1u);
}

TEST_F(FaultDictionary, AMissingTableLeavesTheOtherLoaded) {
  Write({}, {{"0x1E112000", "过压", "", "", "", ""}}, /*withDeviceTable=*/false);
  CErrorDictionary dict;
  dict.LoadFaultDictionary(path);
  CGlbError f;
  EXPECT_TRUE(dict.FindFault32(0x10000E11, f));
  std::vector<std::string> names;
  dict.GetDeviceNames(names);
  EXPECT_TRUE(names.empty());
}

TEST_F(FaultDictionary, AMissingFileIsCreatedWithBothTablesAndLoadsEmpty) {
  CErrorDictionary dict;
  dict.LoadFaultDictionary(path);
  EXPECT_EQ(dict.FaultCount(), 0u);
  CGlbError f;
  EXPECT_FALSE(dict.FindFault32(0x10000E11, f));
  ASSERT_TRUE(std::filesystem::exists(path));

  CSQLiteDatabase db;
  std::string error;
  ASSERT_TRUE(db.Open(path, "", "", error));
  for (const char* table : {"Table_GlbError", "Table_DeviceError"}) {
    std::unique_ptr<CAbstractRecordset> rs;
    EXPECT_TRUE(db.Query(std::string("SELECT * FROM ") + table, error, rs)) << error;
  }
  // A file that cannot be opened leaves the dictionary empty.
  CErrorDictionary none;
  none.LoadFaultDictionary(dir.File("no/such/InnerData.sqlite"));
  EXPECT_EQ(none.FaultCount(), 0u);
}

TEST(ShippedFaultDictionary, EveryListedFaultResolvesFromBothCodeForms) {
  CErrorDictionary dict;
  dict.LoadFaultDictionary(TW_SHIPPED_INNER_DATA);
  ASSERT_GE(dict.FaultCount(), 30u);

  std::vector<std::string> devices;
  dict.GetDeviceNames(devices);
  EXPECT_EQ(devices, (std::vector<std::string>{"DD2系列ECAT型", "DD2系列脉冲型", "DD3系列ECAT型", "DD3系列脉冲型"}));

  std::set<std::pair<int, int>> kinds;
  size_t listed = 0;
  for (const std::string& device : devices) {
    std::vector<CGlbError> faults;
    dict.GetDeviceFaults(device, faults);
    EXPECT_GE(faults.size(), 30u) << device;
    for (const CGlbError& f : faults) {
      ++listed;
      const std::string key = f.GetCode();
      ASSERT_EQ(key.size(), 5u);
      const uint32_t main = std::stoul(key.substr(0, 3), nullptr, 16);
      const uint32_t sub = std::stoul(key.substr(4, 1), nullptr, 16);
      CGlbError current, history;
      EXPECT_TRUE(dict.FindFault32((sub << 28) | main, current)) << key;
      EXPECT_TRUE(dict.FindFault16(static_cast<uint16_t>((main << 4) | sub), history)) << key;
      EXPECT_EQ(current.GetMainName(), f.GetMainName());
      EXPECT_FALSE(f.GetMainName().empty() || f.GetSubName().empty() || f.GetCause().empty() ||
                   f.GetDetection().empty() || f.GetRemedy().empty())
          << key;
      kinds.insert({f.Level, f.Resettable != 0});
    }
  }
  EXPECT_GT(listed, 100u);
  // Class-1 and class-2 faults and warnings, each resettable and not.
  for (int level = 1; level <= 3; ++level)
    for (bool reset : {false, true}) EXPECT_TRUE(kinds.count({level, reset})) << level << reset;

  CGlbError f;
  ASSERT_TRUE(dict.FindFault32(0x10000E11, f));  // the drive's example code
  EXPECT_EQ(f.GetMainName(), "过压");
}

}  // namespace
