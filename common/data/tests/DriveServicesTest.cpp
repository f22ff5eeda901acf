// Drive-state helpers that need no drive: device families, model switches,
// help pages and file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DriveServices.h"
#include "PoleRule.h"
#include "RiriDataFixture.h"

namespace {

TEST(DriveServices, FamiliesModelsAndNames) {
  struct { int type; int pole; } families[] = {{1205, 0}, {1105, 1}, {1305, 1}, {31305, 1}, {21205, 0}, {0, 0}};
  for (const auto& c : families) EXPECT_EQ(IsPoleIdentifyFamily(c.type), c.pole) << c.type;
  for (int m : {2, 3, 31, 33, 35, 42}) EXPECT_EQ(ModelHasExtendedFaultInfo(m), 1) << m;
  for (int m : {0, 1, 7, 34, 36}) EXPECT_EQ(ModelHasExtendedFaultInfo(m), 0) << m;
  struct { const char* name; const char* stem; } names[] = {{"a.b.mdb", "a.b"}, {"ECAT_210.5.mdb", "ECAT_210.5"},
                                                           {"noext", ""}, {".hidden", ""}};
  for (const auto& c : names) EXPECT_EQ(RemoveFileExtension(c.name), c.stem) << c.name;
  std::vector<CDBPARAMETER> list(3);
  EXPECT_EQ(HasFactoryPasswordParameter({}), 0);
  EXPECT_EQ(HasFactoryPasswordParameter(list), 0);
  list[2].IsNeedFactoryPassword = 1;
  EXPECT_EQ(HasFactoryPasswordParameter(list), 1);
}

// The pole rule of both programs over (which drives need it, device type,
// pole state): the answer, and which registers it reads.
TEST(DriveServices, PoleRuleOfBothPrograms) {
  const polerule::Needs serial = polerule::SerialNeeds();
  const polerule::Needs linear = polerule::EtherCATNeeds(true, false), check = polerule::EtherCATNeeds(false, true),
                        none = polerule::EtherCATNeeds(false, false);
  const struct {
    const char* what;
    polerule::Needs needs;
    int type, state;  // -1: the read fails
    bool missing, typeRead;
  } cases[] = {
      {"serial, family 1", serial, 1105, 0, true, true},
      {"serial, family 3", serial, 31305, 0, true, true},
      {"serial, identified", serial, 1305, 1, false, true},
      {"serial, family 2", serial, 1205, 0, false, true},
      {"serial, type unread", serial, -1, 0, false, true},
      {"serial, state unread", serial, 1105, -1, false, true},
      {"EtherCAT linear, any family", linear, 1205, 0, true, false},
      {"EtherCAT linear, identified", linear, 1205, 2, false, false},
      {"EtherCAT check on, family 1", check, 1105, 0, true, true},
      {"EtherCAT check on, family 3", check, 1305, 0, false, true},
      {"EtherCAT check off", none, 1105, 0, false, false},
  };
  for (const auto& c : cases) {
    bool typeRead = false;
    const auto read = [&](uint16_t reg, uint32_t& v) {
      const int value = reg == 0x0100 ? c.type : c.state;
      typeRead |= reg == 0x0100;
      if (value < 0) return false;
      v = static_cast<uint32_t>(value);
      return true;
    };
    EXPECT_EQ(polerule::Missing(c.needs, read), c.missing) << c.what;
    EXPECT_EQ(typeRead, c.typeRead) << c.what;
  }
  EXPECT_EQ(std::string(polerule::kQuestion), "未进行磁极辨识，是否进入磁极辨识界面");
}

TEST(DriveServices, HelpPagesBySeries) {
  TempRiriData data;
  namespace fs = std::filesystem;
  const std::string help = data.root + "/Help/";
  fs::create_directories(help + "EL");
  std::ofstream(help + "EL/P0512.html") << "series";
  std::ofstream(help + "P0600.html") << "general";
  std::string out;
  EXPECT_EQ(GetHelpPageUrl("P0512", out, 2), "file://" + help + "EL/P0512.html");
  EXPECT_EQ(out, "file://" + help + "EL/P0512.html");
  EXPECT_EQ(GetHelpPageUrl("P0512", out, 1), "file://" + help + "blank.html") << "series ER has no such page";
  EXPECT_EQ(GetHelpPageUrl("P0600", out, 33), "file://" + help + "P0600.html");
  struct { int model; const char* folder; } series[] = {{1, "ER/"}, {99, "ER/"}, {33, "EL/"}, {21, "PR/"},
                                                       {34, "PL/"}, {13, "PNR/"}, {12, "PNL/"}};
  for (const auto& c : series) EXPECT_EQ(HelpSeriesFolder(c.model), c.folder) << c.model;
}

}  // namespace
