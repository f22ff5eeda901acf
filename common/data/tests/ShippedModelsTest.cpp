// The shipped model databases: every parameter the screens read or write is
// in the catalogue of each model that has it, and every row is coherent
// (its code names its register, its factory value and options fit its
// limits).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CSysParam.h"
#include "RiriDataFixture.h"

namespace {

// "P0034-P0041" gives P0034, P0035, ... P0041; "P1620-P1665/3" every third.
// The low two digits are decimal, the high two hexadecimal, as in the codes.
std::vector<std::string> Codes(std::initializer_list<const char*> items) {
  std::vector<std::string> out;
  for (std::string item : items) {
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      out.push_back(item);
      continue;
    }
    const size_t slash = item.find('/');
    const int step = slash == std::string::npos ? 1 : std::stoi(item.substr(slash + 1));
    const std::string head = item.substr(0, 3);
    const int from = std::stoi(item.substr(3, 2)), to = std::stoi(item.substr(dash + 4, 2));
    for (int i = from; i <= to; i += step) out.push_back(head + (i < 10 ? "0" : "") + std::to_string(i));
  }
  return out;
}

// What every model's screens use.
const std::vector<std::string> kAllModels = Codes({
    "P0001", "P0002", "P0011-P0013", "P0015", "P0017-P0019", "P0022-P0025", "P0034-P0041", "P0100-P0102",
    "P0105", "P0121", "P0200", "P0234-P0240", "P0300", "P0320", "P0331", "P0400", "P0401", "P0410-P0415",
    "P0507", "P0512-P0516", "P0550-P0553", "P0600-P0602", "P0606-P0610", "P0612", "P0700-P0703", "P0716",
    "P0719", "P0814", "P0821", "P0823", "P0831-P0834", "P0837", "P0900-P0904", "P0906", "P0910-P0915",
    "P0917", "P0918", "P0920", "P0922", "P0923", "P0930", "P0932", "P0934", "P0936", "P0938", "P0940",
    "P0A10", "P1300", "P1303", "P1305", "P1345", "P1353", "P1400-P1409", "P1500-P1513", "P1A00", "P1A01",
    "P1A03", "P1E00", "P1E02", "P1E05", "P1E22", "P2228", "P2231", "P2233-P2235", "P2242", "P2248"});
const std::vector<std::string> kLinear = Codes({"P0005", "P0029", "P0030", "P0123-P0125"});
const std::vector<std::string> kRotary = Codes({"P0021", "P0026"});
// Mode pages, preset tables and analog I/O: the pulse-type models only.
const std::vector<std::string> kPulse = Codes({"P0344", "P0346", "P0348", "P0350", "P0356-P0365", "P0523",
                                               "P0554", "P0774", "P1313-P1316", "P1600-P1610",
                                               "P1620-P1667", "P2052", "P2054"});
const std::vector<std::string> kEthercat = Codes({"P0314"});

class ShippedModelsTest : public ::testing::Test {
 protected:
  bool Load(CSysParam& sys, const std::string& dsn) {
    sys.LoadSettings();
    sys.m_strDSN = dsn;
    return sys.OpenDatabase() && sys.LoadParameterTable();
  }
  std::vector<std::string> Models() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(m_data.data + "Devices"))
      files.push_back(e.path().filename().string());
    return files;
  }
  TempRiriData m_data;
};

TEST_F(ShippedModelsTest, EachModelHasTheParametersOfItsKindAndNoOthers) {
  ASSERT_EQ(Models().size(), 8u);
  for (const std::string& dsn : Models()) {
    SCOPED_TRACE(dsn);
    CSysParam sys;
    ASSERT_TRUE(Load(sys, dsn));
    std::string version = dsn.substr(dsn.find('_') + 1);  // "3410.5.mdb": model group 34
    version = version.substr(0, version.rfind('.'));
    version.erase(version.find('.'), 1);
    const int group = std::stoi(version) / 1000;
    const bool linear = group == 2 || group == 7 || group == 33 || group == 34;
    const bool ethercat = dsn.rfind("ECAT_", 0) == 0;
    CDBPARAMETER p;
    for (const std::string& code : kAllModels) EXPECT_TRUE(sys.FindParameter(code, p)) << code;
    for (const std::string& code : kLinear) EXPECT_EQ(sys.FindParameter(code, p), linear) << code;
    for (const std::string& code : kRotary) EXPECT_EQ(sys.FindParameter(code, p), !linear) << code;
    for (const std::string& code : kPulse) EXPECT_EQ(sys.FindParameter(code, p), !ethercat) << code;
    for (const std::string& code : kEthercat) EXPECT_EQ(sys.FindParameter(code, p), ethercat) << code;
  }
}

TEST_F(ShippedModelsTest, EveryRowNamesItsRegisterAndKeepsItsValuesInRange) {
  for (const std::string& dsn : Models()) {
    SCOPED_TRACE(dsn);
    CSysParam sys;
    ASSERT_TRUE(Load(sys, dsn));
    for (const CDBPARAMETER& p : sys.GetParameterList()) {
      SCOPED_TRACE(p.NUM);
      ASSERT_EQ(p.NUM.size(), 5u);
      EXPECT_EQ(p.Address, std::stoi(p.NUM.substr(1, 2), nullptr, 16) * 256 + std::stoi(p.NUM.substr(3, 2)));
      EXPECT_TRUE(p.Width == 16 || p.Width == 32);
      EXPECT_FALSE(p.Name.empty());
      if (!p.LowerLmtFlag) EXPECT_GE(p.DefaultValue, p.Min);
      if (!p.UpperLmtFlag) EXPECT_LE(p.DefaultValue, p.Max);
      if (p.Input != 1) continue;
      ASSERT_FALSE(p.Options.empty()) << "a choice without options";
      bool defaultListed = false;
      for (const CSelectVal& o : p.Options) {
        EXPECT_GE(o.value, p.Min);
        EXPECT_LE(o.value, p.Max);
        defaultListed |= o.value == p.DefaultValue;
      }
      EXPECT_TRUE(defaultListed) << "the factory value is one of the options";
    }
  }
}

}  // namespace
