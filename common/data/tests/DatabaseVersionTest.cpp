// The version a parameter-database file names, as both programs read it:
// every shipped database gives one version to both, a name that is not
// wholly a version gives none to either, and the two readings part only
// where their programs count differently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "DatabaseVersion.h"

namespace {

using dbversion::EtherCATReading;
using dbversion::SerialReading;
using dbversion::VersionOf;

std::string SourceDir() {
  const char* s = std::getenv("TW_SOURCE_DIR");
  return s ? s : TW_SOURCE_DIR_FALLBACK;
}

// Both readings' result for the name; -1: no version.
std::pair<int, int> Both(const std::string& name) {
  int serial = -7, ethercat = -7;
  const bool s = VersionOf(name, SerialReading(), &serial);
  const bool e = VersionOf(name, EtherCATReading(), &ethercat);
  EXPECT_EQ(serial, s ? serial : -7) << name << ": a failed reading changed the version";
  EXPECT_EQ(ethercat, e ? ethercat : -7) << name << ": a failed reading changed the version";
  return {s ? serial : -1, e ? ethercat : -1};
}

}  // namespace

// The shipped databases, by name: each names its version, the same in both
// programs. The list is checked against the databases the build makes from
// the model sources, so a new one cannot ship untested.
TEST(DatabaseVersion, EveryShippedDatabaseGivesBothProgramsOneVersion) {
  const std::map<std::string, int> shipped = {
      {"ECAT_210.5.mdb", 2105},   {"ECAT_310.5.mdb", 3105},   {"ECAT_3310.5.mdb", 33105}, {"ECAT_3510.5.mdb", 35105},
      {"PULSE_3410.5.mdb", 34105}, {"PULSE_3610.5.mdb", 36105}, {"PULSE_710.5.mdb", 7105}, {"PULSE_810.5.mdb", 8105},
  };
  for (const auto& [name, version] : shipped) EXPECT_EQ(Both(name), std::make_pair(version, version)) << name;

  // One database per model source "<name>_<version>.sql".
  const std::filesystem::path sources = SourceDir() + "/resources/data/devices";
  ASSERT_TRUE(std::filesystem::is_directory(sources)) << sources;
  int models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sources)) {
    const std::string file = entry.path().filename().string();
    if (entry.path().extension() != ".sql" || file.find('_') == std::string::npos) continue;
    ++models;
    const std::string database = entry.path().stem().string() + ".mdb";
    EXPECT_TRUE(shipped.count(database)) << database << " ships but is not in the table";
    const auto [serial, ethercat] = Both(database);
    EXPECT_GT(serial, 0) << database;
    EXPECT_EQ(serial, ethercat) << database;
  }
  EXPECT_EQ(models, static_cast<int>(shipped.size()));
}

// A name whose version text is not wholly a number names no version in
// either program: not 0, not its leading digits.
TEST(DatabaseVersion, NameThatIsNotWhollyAVersionGivesNone) {
  for (const char* name : {"A", "A.mdb", "A_", "A_.mdb", "A_105.2x", "A_105.2x.mdb", "A_1e300", "A_1e300.mdb", "A_nan",
                           "A_nan.mdb", "A_inf.mdb", "A_1,5", "A_1,5.mdb", "A_105.2.3.mdb", "AB_C_105.0.mdb", "A_+-1.mdb",
                           "A_0x10.mdb", "A_.mdb.mdb", "A_105.2.mdb.bak", "A_9999999999.mdb"})
    EXPECT_EQ(Both(name), std::make_pair(-1, -1)) << name;
}

// Where the programs count alike and where each keeps its own count.
TEST(DatabaseVersion, EachProgramsReadingOfOtherNames) {
  const struct {
    const char* name;
    int serial;    // the point taken out; -1: no version
    int ethercat;  // tenths cut toward zero; -1: no version
  } cases[] = {
      {"A_210.5.mdb", 2105, 2105},    {"A_210.5", 2105, 2105},          {"A_210.5.MDB", 2105, 2105},
      {"A_0.0.mdb", 0, 0},            {"A_-1.5.mdb", -15, -15},         {"A_ 12.5 .mdb", 125, 125},
      {"A_210.mdb", 210, 2100},       // no point: the digits as they stand, or whole tenths
      {"A_210.55.mdb", 21055, 2105},    // two decimals: hundredths, or cut to tenths
      {"A_.5.mdb", 5, 5},             {"A_1e3.mdb", -1, 10000},         // an exponent is a number, not point-taken digits
      {"210.5.mdb", -1, 2105},        // no '_': the scan reads the whole name
      {"A_200000000.0.mdb", 2000000000, 2000000000}, {"A_300000000.0.mdb", -1, -1},  // within an int, beyond it
  };
  for (const auto& c : cases) EXPECT_EQ(Both(c.name), std::make_pair(c.serial, c.ethercat)) << c.name;
}

TEST(DatabaseVersion, OnlyTheDatabaseExtensionIsTakenOff) {
  EXPECT_EQ(dbversion::WithoutExtension("A_210.5.mdb"), "A_210.5");
  EXPECT_EQ(dbversion::WithoutExtension("A_210.5.Mdb"), "A_210.5");
  EXPECT_EQ(dbversion::WithoutExtension("A_210.5"), "A_210.5");
  EXPECT_EQ(dbversion::WithoutExtension(".mdb"), "");
  EXPECT_EQ(dbversion::WithoutExtension("A_210.5.bak"), "A_210.5.bak");
}
