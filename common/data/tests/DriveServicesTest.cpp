// Drive-state helpers that need no drive: device families, model switches,
// help pages and file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DriveServices.h"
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
