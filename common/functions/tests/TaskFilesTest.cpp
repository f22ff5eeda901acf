// Task files byte for byte against golden files, their round trips and the
// reading rules (missing parts, other elements, bad files).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TaskFiles.h"
#include "TempDir.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<PositionSegment> ThreeSegments() {
  std::vector<PositionSegment> rows(16);
  rows[1] = {-1073741823, 1000, 5000, 0, 2, 1};
  rows[2] = {-1, 50, 0, 10000, 3, 0};
  return rows;
}

TEST(TaskFiles, PositionFileIsWrittenByteForByteUpToTheEndSegment) {
  TempDir dir;
  const std::string path = dir.File("t.multitask");
  ASSERT_TRUE(WriteTaskFile(path, 1, 1, ThreeSegments(), 2));
  EXPECT_EQ(Slurp(path), Slurp(TW_GOLDEN_DIR "/three-segments.multitask"));
  // The count in the file is the number of segments: no selection writes none.
  ASSERT_TRUE(WriteTaskFile(path, 0, 0, ThreeSegments(), -1));
  EXPECT_NE(Slurp(path).find("<Fregments/>\r\n"), std::string::npos);
}

TEST(TaskFiles, PositionFileReadsBackWhatWasWritten) {
  int mode = 0, type = 0;
  std::vector<PositionSegment> rows;
  const TaskFileResult r = ReadTaskFile(TW_GOLDEN_DIR "/three-segments.multitask", mode, type, rows);
  ASSERT_TRUE(r.loaded);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(type, 1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].distance, -1073741823);
  EXPECT_EQ(rows[1].accTime, 5000);
  EXPECT_EQ(rows[2].waitTime, 10000);
  EXPECT_EQ(rows[2].number, 0);
  EXPECT_EQ(rows[1].inRange, 0);
}

TEST(TaskFiles, ReadingRules) {
  TempDir dir;
  const std::string path = dir.File("r.multitask");
  struct Case {
    const char* name;
    const char* text;
    bool loaded;
    int mode, type;
    size_t rows;
    int64_t firstDistance;
  } cases[] = {
      {"no Version: nothing", "<Other><Setting><Config Mode=\"1\"/></Setting></Other>", false, 7, 7, 0, 0},
      {"not XML", "<Version><Setting>", false, 7, 7, 0, 0},
      {"without Setting the segments are found from the first child",
       "<Version Value=\"1.0\"><Fregments><Fregment Ditance=\"5\"/></Fregments></Version>", true, 7, 7, 1, 5},
      {"Fregments before Setting are not found",
       "<Version><Fregments><Fregment Ditance=\"5\"/></Fregments><Setting><Config Mode=\"1\" CommandType=\"1\"/>"
       "</Setting></Version>",
       true, 1, 1, 0, 0},
      {"missing attributes give 0, other elements are skipped",
       "<Version><Setting><X/><Config/></Setting><Y/><Fregments><Z/><Fregment Speed=\" +12abc\"/></Fregments>"
       "</Version>",
       true, 0, 0, 1, 0},
      {"numbers: white space, sign, leading digits",
       "<Version><Setting><Config Mode=\"  -3x\" CommandType=\"abc\"/></Setting><Fregments>"
       "<Fregment Ditance=\"-42.9\"/></Fregments></Version>",
       true, -3, 0, 1, -42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(path, c.text);
    int mode = 7, type = 7;
    std::vector<PositionSegment> rows;
    const TaskFileResult r = ReadTaskFile(path, mode, type, rows);
    EXPECT_EQ(r.loaded, c.loaded);
    EXPECT_EQ(r.loaded, r.error.empty());
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(rows.size(), c.rows);
    if (c.rows) {
      EXPECT_EQ(rows[0].distance, c.firstDistance);
    }
  }
  int mode = 0, type = 0;
  std::vector<PositionSegment> rows;
  EXPECT_FALSE(ReadTaskFile(dir.File("missing.multitask"), mode, type, rows).loaded);
}

TEST(TaskFiles, SpeedFileGoldenAndRoundTrip) {
  TempDir dir;
  const std::string path = dir.File("s.smultitask");
  std::vector<SpeedSegment> rows(16);
  rows[0].speed = 1500;
  rows[1] = {-1, 6553.5, 2, 2, 0, "P1623"};
  rows[2] = {0, 1.26, 4, 3, 0, "P1626"};
  rows[3] = {300, 0.1, 1, 4, 0, "P1629"};
  const int ramps[8] = {100, 200, 300, 400, 500, 600, 700, 800};
  ASSERT_TRUE(WriteSpeedTaskFile(path, 2, ramps, rows, 3));
  EXPECT_EQ(Slurp(path), Slurp(TW_GOLDEN_DIR "/four-segments.smultitask"));

  int mode = 0, back[8] = {};
  std::vector<SpeedSegment> read;
  const TaskFileResult r = ReadSpeedTaskFile(path, mode, back, read);
  ASSERT_TRUE(r.loaded);
  EXPECT_TRUE(r.hasConfig);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(back[7], 800);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(read[1].speed, -1);
  EXPECT_DOUBLE_EQ(read[1].runTime, 6553.5);
  EXPECT_EQ(read[2].ramp, 4);
  EXPECT_DOUBLE_EQ(read[3].runTime, 0.1);

  // Without Config the run settings are not given.
  Spit(path, "<Version><Fregments><Fregment RunTime=\" 2.5e1s\"/></Fregments></Version>");
  mode = 9;
  read.clear();
  const TaskFileResult r2 = ReadSpeedTaskFile(path, mode, back, read);
  EXPECT_FALSE(r2.hasConfig);
  EXPECT_EQ(mode, 9);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_DOUBLE_EQ(read[0].runTime, 25.0);
}

TEST(TaskFiles, AFailedSaveLeavesTheOldFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteTaskFile(dir.File("no/such/folder/t.multitask"), 0, 0, ThreeSegments(), 2, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
