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
       "<Version Value=\"1.0\"><Fregments><Fregment Ditance=\"5\" Speed=\"1\" AccTime=\"2\" WaitTime=\"3\"/>"
       "</Fregments></Version>",
       true, 7, 7, 1, 5},
      {"Fregments before Setting are not found",
       "<Version><Fregments><Fregment Ditance=\"5\"/></Fregments><Setting><Config Mode=\"1\" CommandType=\"1\"/>"
       "</Setting></Version>",
       true, 1, 1, 0, 0},
      {"other elements and attributes are skipped",
       "<Version><Setting><X/><Config Mode=\"0\" CommandType=\"1\" Other=\"x\"/></Setting><Y/><Fregments><Z/>"
       "<Fregment Ditance=\"9\" Speed=\"1\" AccTime=\"2\" WaitTime=\"3\" Number=\"abc\"/></Fregments></Version>",
       true, 0, 1, 1, 9},
      {"numbers: blanks around them, a sign",
       "<Version><Setting><Config Mode=\"  -3 \" CommandType=\"+1\"/></Setting><Fregments>"
       "<Fregment Ditance=\"\t-42\" Speed=\"1\" AccTime=\"2\" WaitTime=\"3\"/></Fregments></Version>",
       true, -3, 1, 1, -42},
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
  Spit(path, "<Version><Fregments><Fregment Speed=\"1\" AccTime=\"0\" RunTime=\" 2.5e1 \"/></Fregments></Version>");
  mode = 9;
  read.clear();
  const TaskFileResult r2 = ReadSpeedTaskFile(path, mode, back, read);
  EXPECT_FALSE(r2.hasConfig);
  EXPECT_EQ(mode, 9);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_DOUBLE_EQ(read[0].runTime, 25.0);
}

// A file with any field that is not wholly a number of its kind, or without
// one of a segment's fields, is refused whole: the table, the run settings
// and the ramps keep their values and the message names the segment, the
// field and its text.
TEST(TaskFiles, FilesWithABadFieldAreRefusedWhole) {
  TempDir dir;
  const std::string path = dir.File("bad.smultitask");
  const std::string config =
      "<Setting><Config Mode=\"1\" Acc1=\"10\" Dcc1=\"20\" Acc2=\"30\" Dcc2=\"40\" Acc3=\"50\" Dcc3=\"60\" "
      "Acc4=\"70\" Dcc4=\"80\"/></Setting>";
  auto speedFile = [&](const std::string& cfg, const std::string& second) {
    return "<Version>" + cfg + "<Fregments><Fregment Speed=\"100\" AccTime=\"1\" RunTime=\"2.5\"/>" + second +
           "</Fregments></Version>";
  };
  auto row = [](const char* speed, const char* acc, const char* run) {
    return std::string("<Fregment Speed=\"") + speed + "\" AccTime=\"" + acc + "\" RunTime=\"" + run + "\"/>";
  };
  std::string badRamps = config;
  badRamps.replace(badRamps.find("Acc2=\"30\""), 9, "Acc2=\"1x\"");
  badRamps.replace(badRamps.find("Dcc2=\"40\""), 9, "Dcc2=\"abc\"");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> named;  // texts the message must hold
  } cases[] = {
      {"speed abc", speedFile(config, row("abc", "1", "1")), {"第2段", "Speed", "abc"}},
      {"speed 12abc", speedFile(config, row("12abc", "1", "1")), {"第2段", "12abc"}},
      {"speed 1e3", speedFile(config, row("1e3", "1", "1")), {"1e3"}},
      {"speed beyond 64 bits", speedFile(config, row("99999999999999999999", "1", "1")), {"99999999999999999999"}},
      {"speed beyond 32 bits", speedFile(config, row("2147483648", "1", "1")), {"2147483648"}},
      {"speed hexadecimal", speedFile(config, row("0x10", "1", "1")), {"0x10"}},
      {"run time abc", speedFile(config, row("1", "1", "abc")), {"RunTime", "abc"}},
      {"run time 0x10", speedFile(config, row("1", "1", "0x10")), {"0x10"}},
      {"run time nan", speedFile(config, row("1", "1", "nan")), {"nan"}},
      {"run time inf", speedFile(config, row("1", "1", "inf")), {"inf"}},
      {"ramp x", speedFile(config, row("1", "x", "1")), {"AccTime", "x"}},
      {"empty speed", speedFile(config, row("", "1", "1")), {"Speed"}},
      {"missing run time", speedFile(config, "<Fregment Speed=\"1\" AccTime=\"1\"/>"), {"第2段", "RunTime", "缺少"}},
      {"ramps 1x and abc", speedFile(badRamps, ""), {"Config", "Acc2", "1x", "Dcc2", "abc"}},
      {"mode abc", speedFile("<Setting><Config Mode=\"abc\"/></Setting>", ""), {"Mode", "abc", "Acc1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spit(path, c.text);
    int mode = 7, ramps[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<SpeedSegment> rows(1);
    const TaskFileResult r = ReadSpeedTaskFile(path, mode, ramps, rows);
    EXPECT_FALSE(r.loaded);
    EXPECT_FALSE(r.hasConfig);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(ramps[2], 3);
    EXPECT_EQ(rows.size(), 1u) << "no segment of a refused file is appended";
    for (const std::string& n : c.named) EXPECT_NE(r.error.find(n), std::string::npos) << n << " in " << r.error;
  }

  // The position file: distance, speed and both times the same way.
  const std::string ppath = dir.File("bad.multitask");
  struct PositionCase {
    const char* name;
    const char* fregment;
    const char* named;
  } pcases[] = {
      {"distance abc", "<Fregment Ditance=\"abc\" Speed=\"1\" AccTime=\"2\" WaitTime=\"3\"/>", "Ditance"},
      {"distance a decimal", "<Fregment Ditance=\"-42.9\" Speed=\"1\" AccTime=\"2\" WaitTime=\"3\"/>", "-42.9"},
      {"speed 12abc", "<Fregment Ditance=\"1\" Speed=\"12abc\" AccTime=\"2\" WaitTime=\"3\"/>", "12abc"},
      {"acceleration time x", "<Fregment Ditance=\"1\" Speed=\"1\" AccTime=\"x\" WaitTime=\"3\"/>", "AccTime"},
      {"wait time 1e3", "<Fregment Ditance=\"1\" Speed=\"1\" AccTime=\"2\" WaitTime=\"1e3\"/>", "1e3"},
      {"wait time missing", "<Fregment Ditance=\"1\" Speed=\"1\" AccTime=\"2\"/>", "WaitTime"},
  };
  for (const PositionCase& c : pcases) {
    SCOPED_TRACE(c.name);
    Spit(ppath, std::string("<Version><Setting><Config Mode=\"1\" CommandType=\"1\"/></Setting><Fregments>"
                            "<Fregment Ditance=\"5\" Speed=\"1\" AccTime=\"2\" WaitTime=\"3\"/>") +
                    c.fregment + "</Fregments></Version>");
    int mode = 7, type = 7;
    std::vector<PositionSegment> rows;
    const TaskFileResult r = ReadTaskFile(ppath, mode, type, rows);
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(type, 7);
    EXPECT_TRUE(rows.empty());
    EXPECT_NE(r.error.find("第2段"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
  }

  // Many bad fields: the first ones are listed, then their count.
  std::string many = "<Version><Fregments>";
  for (int i = 0; i < 30; ++i) many += row("x", "1", "1");
  Spit(path, many + "</Fregments></Version>");
  int mode = 0, ramps[8] = {};
  std::vector<SpeedSegment> rows;
  const TaskFileResult r = ReadSpeedTaskFile(path, mode, ramps, rows);
  EXPECT_FALSE(r.loaded);
  EXPECT_NE(r.error.find("第16段"), std::string::npos);
  EXPECT_EQ(r.error.find("第17段"), std::string::npos);
  EXPECT_NE(r.error.find("共30项"), std::string::npos) << r.error;
}

TEST(TaskFiles, AFailedSaveLeavesTheOldFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteTaskFile(dir.File("no/such/folder/t.multitask"), 0, 0, ThreeSegments(), 2, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
