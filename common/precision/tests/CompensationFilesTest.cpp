// Compensation files, laser exports and Correct.ini: formats byte for byte,
// the readers' section rules, and the refusals of bounded input.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "CompensationFiles.h"
#include "MeasureSettings.h"
#include "TempDir.h"
#include "CNumberText.h"
#include "common/testing/CutFileTable.h"

using namespace precision;

namespace {

std::string WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(CompensationFiles, CpsWritesItsGoldenTextAndReadsBackWithRunningIndexes) {
  CompensationTable t;
  t.rows = {{7, 0, 1.5}, {9, 10, -2.25}, {3, 20.1234567, 0.0000004}};
  EXPECT_EQ(CpsText(t),
            "Run Target Data\r\n0.000000 1.500000\r\n10.000000 -2.250000\r\n20.123457 0.000000\r\n");
  TempDir dir;
  const std::string path = dir.Path() + "/t.cps";
  ASSERT_TRUE(WriteCpsFile(path, t));
  EXPECT_EQ(ReadAll(path), CpsText(t));
  CompensationTable back;
  ASSERT_TRUE(ImportCompensationFile(path, back, AxisKind::Linear));
  ASSERT_EQ(back.rows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.rows[i].index, i + 1);
    EXPECT_NEAR(back.rows[i].position, t.rows[i].position, 5e-7);
    EXPECT_NEAR(back.rows[i].compensation, t.rows[i].compensation, 5e-7);
  }
  DeriveTableGeometry(back, AxisKind::Linear);
  EXPECT_EQ(back.start, 0);
  EXPECT_EQ(back.interval, 10);
  EXPECT_EQ(back.count, 3);
  // An unwritable place is reported.
  EXPECT_FALSE(WriteCpsFile(dir.Path() + "/missing/t.cps", t));
}

// A table read from a file with values far wider than a line of the usual
// sort (a laser export's point run together with its neighbours) is written
// whole: each point on its own line, read back as it was.
TEST(CompensationFiles, CpsWritesWideValuesWholeAndReadsThemBack) {
  CompensationTable t;
  t.rows = {{1, 1e115, 0.5}, {2, -2, -1.7e308}, {3, 5, 1}};
  const std::string text = CpsText(t);
  CompensationTable back;
  ASSERT_TRUE(ReadCpsText(text, back)) << text;
  ASSERT_EQ(back.rows.size(), t.rows.size()) << text;
  for (size_t i = 0; i < t.rows.size(); ++i) {
    EXPECT_DOUBLE_EQ(back.rows[i].position, t.rows[i].position) << i;
    EXPECT_DOUBLE_EQ(back.rows[i].compensation, t.rows[i].compensation) << i;
  }
}

// After its head, a .cps file is rows of exactly two numbers to its end:
// any other line refuses the file with its line, the table left empty.
TEST(CompensationFiles, CpsSectionRules) {
  struct Case {
    const char* text;
    size_t rows;          // when taken
    const char* refused;  // else the reason
  } cases[] = {
      {"junk\n  Run Target Data  \n1   2\n3 4\n", 2, nullptr},  // runs of blanks
      {"1 2\n3 4\n", 0, nullptr},                               // no header: no rows
      {"run target data\n1 2\n", 0, nullptr},                   // exact case only
      {"Run Target Data\n1\n2\n", 0, "文件第2行有1个数值：补偿表每行应有位置和补偿两个数值"},
      {"Run Target Data\n1 2\n\n3 4\n", 0, "文件第3行是空行：补偿表每行应有位置和补偿两个数值，至文件末尾"},
      {"Run Target Data\n1 2\n3 4\n\n", 0, "文件第4行是空行：补偿表每行应有位置和补偿两个数值，至文件末尾"},
      {"Run Target Data\n1 2\n3 4 5\n", 0, "文件第3行有3个数值：补偿表每行应有位置和补偿两个数值"},
      {"Run Target Data\n1 2\n1\t2\n", 0, "文件第3行的数值以制表符分隔：补偿表的两个数值之间应为空格"},
      {"Run Target Data\n1  \t  2\n", 1, nullptr},  // blanks after the space are trimmed, tabs too
      {"Run Target Data\n1 2\n3 4", 0,
       "文件的最后一行没有行尾，文件可能不完整（被截断），未读取。手工编辑的文件请在最后一行末尾回车后保存"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CompensationTable t;
    const FileResult r = ReadCpsText(c.text, t);
    EXPECT_EQ(r.ok, c.refused == nullptr);
    EXPECT_EQ(r.error, c.refused ? c.refused : "");
    EXPECT_EQ(t.rows.size(), c.rows);
  }
}

// A field taken that is not wholly a finite number, and a table shorter
// than its targets or its range, refuse the file whole, naming the line or
// the count; nothing of it reaches the table.
TEST(CompensationFiles, BadFieldsAndCutTablesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::string text;
    int reader;  // 0 cps, 1 rtl, 2 ball-screw rtl, 3 rty
    const char* reason;
  } cases[] = {
      {"cps letters", "Run Target Data\nabc def\n", 0, "文件第2行的数值无效：“abc”"},
      {"cps 12abc", "Run Target Data\n1 2\n3 4abc\n", 0, "文件第3行的数值无效：“4abc”"},
      {"cps hexadecimal", "Run Target Data\n0x10 2\n", 0, "文件第2行的数值无效：“0x10”"},
      {"cps 1,5", "Run Target Data\n1,5 2\n", 0, "文件第2行的数值无效：“1,5”"},
      {"rtl target 10x", "Targets\n0 10x 20\nFlags\nRun Target Data\n1 1 0\n1 2 0\n1 3 0\n", 1,
       "文件第2行的数值无效：“10x”"},
      {"rtl error nan", "Targets\n0 10\nFlags\nRun Target Data\n1 1 0.5\n1 2 nan\n", 1, "文件第6行的数值无效：“nan”"},
      {"rtl number abc", "Targets\n0 10\nFlags\nRun Target Data\n1 abc 0.5\n1 2 1\n", 1,
       "文件第5行的数值无效：“abc”"},
      {"rtl cut in the run data", "Targets\n0 10 20\nFlags\nRun Target Data\n1 1 0.5\n1 2 -0.5\n", 1,
       "“Run Target Data”段只有2行完整的数据，应有3行"},
      {"rtl short line in the run data", "Targets\n0 10 20\nFlags\nRun Target Data\n1 1 0.5\n1 2\n1 3 0\n", 1,
       "“Run Target Data”段只有1行完整的数据，应有3行"},
      {"rtl without run data", "Targets\n0 10 20\nFlags\n", 1, "“Run Target Data”段只有0行完整的数据，应有3行"},
      {"ball screw without the return run", "Targets\n0 10\nFlags\nRun Target Data\n1 1 0\n1 2 0\n", 2,
       "“Run Target Data”段只有2行完整的数据，应有4行"},
      {"rty cut", "Range: 3\n Axis Position Error\n0 3600 x\n20 -1800 y\n", 3, "只有2行完整的数据，应有3行"},
      {"rty range 3x", "Range: 3x\n Axis Position Error\n0 1 x\n", 3, "文件第1行的数值无效：“3x”"},
      {"rty range negative", "Range: -1\n Axis Position Error\n0 1 x\n", 3, "文件第1行的数值无效：“-1”"},
      {"rty error inf", "Range: 2\n Axis Position Error\n0 inf x\n20 1 y\n", 3, "文件第3行的数值无效：“inf”"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompensationTable t;
    const FileResult r = c.reader == 0   ? ReadCpsText(c.text, t)
                         : c.reader == 3 ? ReadRtyText(c.text, t)
                                         : ReadRtlText(c.text, t, c.reader == 2);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    EXPECT_TRUE(t.rows.empty());
  }
}

TEST(CompensationFiles, RtlTargetsAndRunDataFillTheRowsInOrder) {
  const char* text =
      "Header\nTargets\n0 10 20\n\n30\nFlags\nxx\nRun Target Data\n1 1 0.5\n1 2 -0.5\n1 3 0.25\n1 4 0\n1 5 9\n";
  CompensationTable t;
  ASSERT_TRUE(ReadRtlText(text, t, false));
  ASSERT_EQ(t.rows.size(), 4u);
  const double pos[] = {0, 10, 20, 30}, comp[] = {0.5, -0.5, 0.25, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.rows[i].index, i + 1);
    EXPECT_EQ(t.rows[i].position, pos[i]);
    EXPECT_EQ(t.rows[i].compensation, comp[i]);
  }
  // Run data before any target fills nothing.
  CompensationTable empty;
  ASSERT_TRUE(ReadRtlText("Run Target Data\n1 1 1\nTargets\n5\n", empty, false));
  EXPECT_TRUE(empty.rows.empty());
}

TEST(CompensationFiles, BallScrewRtlAddsTheReturnRunAndImportPicksReadersByExtension) {
  std::string text = "Targets\n";
  for (int i = 0; i < 11; ++i) text += std::to_string(-100 + 20 * i) + (i == 5 ? "\n" : " ");
  text += "\nFlags\nRun Target Data\n";
  for (int i = 0; i < 22; ++i) text += "1 " + std::to_string(i + 1) + " " + std::to_string(i * 0.5) + "\n";
  TempDir dir;
  const std::string rtl = WriteFile(dir.Path() + "/laser.RTL", text);
  CompensationTable t;
  ASSERT_TRUE(ImportCompensationFile(rtl, t, AxisKind::BallScrew));
  ASSERT_EQ(t.rows.size(), 22u);
  EXPECT_EQ(t.rows[10].position, 100);
  EXPECT_EQ(t.rows[11].position, 100);  // the 12th row holds the 11th target
  EXPECT_EQ(t.rows[21].position, -100);
  EXPECT_EQ(t.rows[21].compensation, 10.5);
  DeriveTableGeometry(t, AxisKind::BallScrew);
  EXPECT_EQ(t.count, 11);
  EXPECT_EQ(t.interval, 20);
  t.interval = 5;
  t.start = 0;
  RecomputeRowPositions(t, AxisKind::BallScrew);
  EXPECT_EQ(t.rows[10].position, 50);
  EXPECT_EQ(t.rows[11].position, 50);  // the reverse rows from the highest down
  EXPECT_EQ(t.rows[21].position, 0);

  // On a direct drive the same file has no return run; .Rta is a laser file
  // there, and data.txt a compensation file.
  ASSERT_TRUE(ImportCompensationFile(rtl, t, AxisKind::Linear));
  EXPECT_EQ(t.rows.size(), 11u);
  ASSERT_TRUE(ImportCompensationFile(WriteFile(dir.Path() + "/a.Rta", text), t, AxisKind::Rotary));
  EXPECT_EQ(t.rows.size(), 11u);
  // As a compensation file, its three-value run data lines are no rows.
  const FileResult asCps = ImportCompensationFile(WriteFile(dir.Path() + "/data.txt", text), t, AxisKind::Rotary);
  EXPECT_FALSE(asCps.ok);
  EXPECT_EQ(asCps.error, "文件第6行有3个数值：补偿表每行应有位置和补偿两个数值");
  // The EtherCAT program offers only .rtl: .rta is read as a compensation file.
  EXPECT_EQ(ImportCompensationFile(dir.Path() + "/a.Rta", t, AxisKind::Linear, ImportFormats{false}).error,
            asCps.error);
}

// A file that gives no rows is refused with the reason nothing was read
// (it loaded silently into an empty table).
TEST(CompensationFiles, FilesThatGiveNoRowsSayWhy) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;  // null: no file
    AxisKind kind;
    const char* reason;
  } cases[] = {
      {"none.cps", nullptr, AxisKind::Linear, "无法打开文件"},
      {"empty.cps", "", AxisKind::Linear, "文件为空"},
      {"blank.rtl", " \r\n\r\n", AxisKind::BallScrew, "文件为空"},
      {"other.cps", "hello\n1 2\n", AxisKind::Linear, "文件中没有“Run Target Data”段，不是补偿表文件"},
      {"head-only.cps", "Run Target Data\r\n", AxisKind::Rotary,
       "“Run Target Data”段中没有数据行（每行需有位置和补偿两个数值）"},
      {"no-targets.rtl", "Run Target Data\n1 1 1\n", AxisKind::Linear, "文件中没有“Targets”段，不是激光测量文件"},
      {"empty-targets.rtl", "Targets\nFlags\nRun Target Data\n", AxisKind::BallScrew, "“Targets”段中没有目标位置"},
      {"no-table.rty", "Range: 2\nnothing\n", AxisKind::Rotary, "文件中没有“Position”数据表，不是激光测量文件"},
      {"no-range.rty", " Axis Position\n0 1 2\n", AxisKind::Rotary, "文件中没有给出点数（Range:）"},
      {"no-lines.rty", "Range: 2\n Axis Position Error\n", AxisKind::Rotary, "“Position”数据表中没有数据行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path() + "/" + c.name;
    if (c.text) WriteFile(path, c.text);
    CompensationTable t;
    t.rows.resize(3);
    const FileResult r = ImportCompensationFile(path, t, c.kind);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.substr(0, std::string(c.reason).size()), c.reason) << r.error;
    EXPECT_TRUE(t.rows.empty());
  }
}

TEST(CompensationFiles, RtyTakesItsRangeAndConvertsArcSeconds) {
  const char* text = "Range: 2\n Axis Position Error\n0 3600 x\n20 -1800 y\n40 0 z\n";
  CompensationTable t;
  ASSERT_TRUE(ReadRtyText(text, t));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].index, 0);
  EXPECT_EQ(t.rows[1].position, 20);
  EXPECT_NEAR(t.rows[0].compensation, 17.4532925, 1e-6);  // 3600 arc-seconds in 0.001 rad
  CompensationTable none;
  ASSERT_TRUE(ReadRtyText("Range: 2\nPosition Error\n0 1 2\n", none));
  EXPECT_TRUE(none.rows.empty());  // the header word at the first character
  ASSERT_TRUE(ReadRtyText(" Axis Position\n0 1 2\n", none));
  EXPECT_TRUE(none.rows.empty());  // no range before the header
}

TEST(CompensationFiles, BoundedInputIsRefusedWholeWithAReason) {
  std::string many = "Run Target Data\n";
  for (int i = 0; i <= kTableWords; ++i) many += "1 2\n";
  std::string manyTargets = "Targets\n";
  for (int i = 0; i <= kTableWords / 2; ++i) manyTargets += "1 ";
  struct Case {
    std::string text;
    int reader;  // 0 cps, 1 rtl, 2 ball-screw rtl, 3 rty
  } cases[] = {
      {many, 0},
      {"Run Target Data\n1 inf\n", 0},
      {"Run Target Data\n1 nan\n", 0},
      {"Run Target Data\n1 " + std::string(5000, '1') + "\n", 0},
      {manyTargets, 2},
      {"Targets\n1e999\n", 1},
      {"Targets\n1\nFlags\nRun Target Data\n1 1e12 3\n", 1},
      {"Range: 5000\n", 3},
  };
  for (const Case& c : cases) {
    CompensationTable t;
    FileResult r = c.reader == 0   ? ReadCpsText(c.text, t)
                   : c.reader == 3 ? ReadRtyText(c.text, t)
                                   : ReadRtlText(c.text, t, c.reader == 2);
    EXPECT_FALSE(r.ok) << c.text.substr(0, 60);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(t.rows.empty());
  }
  // Exactly the drive's limit is taken.
  std::string full = "Run Target Data\n";
  for (int i = 0; i < kTableWords; ++i) full += "1 2\n";
  CompensationTable t;
  EXPECT_TRUE(ReadCpsText(full, t));
  EXPECT_EQ(t.rows.size(), static_cast<size_t>(kTableWords));
  // A file beyond the size bound is not read at all.
  TempDir dir;
  const std::string big = WriteFile(dir.Path() + "/big.cps", std::string(kMaxFileBytes + 10, ' '));
  EXPECT_FALSE(ImportCompensationFile(big, t, AxisKind::Linear).ok);
}

TEST(CompensationFiles, FileNamesAndFilters) {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 27;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 7;
  tm.tm_isdst = -1;
  EXPECT_EQ(ProposedCpsName(std::mktime(&tm)), "20261227090507");
  EXPECT_NE(OpenFileFilter(AxisKind::Rotary).find("*.rty"), std::string::npos);
  EXPECT_EQ(OpenFileFilter(AxisKind::Rotary, ImportFormats{false}).find("*.rty"), std::string::npos);
}

TEST(MeasureSettingsFile, DefaultsSinglePrecisionAndRoundTrip) {
  TempDir dir;
  const std::string path = dir.Path() + "/Correct.ini";
  MeasureSettings d = LoadMeasureSettings(path, AxisKind::Rotary);
  EXPECT_EQ(d.end, 360);
  EXPECT_EQ(d.speed, 30);
  WriteFile(path, "[DDL]\r\nInterval=0.1\r\nSpeed=\r\nAccTime=12abc\r\nWaitTime=0x10\r\nEndPoint=1e39\r\n"
                  "OverRun=nan\r\nStartPoint= -5 \r\n");
  std::vector<std::string> warnings;
  MeasureSettings s = LoadMeasureSettings(path, AxisKind::Linear, [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(s.interval, static_cast<double>(0.1f));  // 0.100000001490116
  EXPECT_EQ(s.speed, 400);  // empty: the default
  // Not wholly a number of its kind (or beyond single precision): the
  // default, and the key named.
  EXPECT_EQ(s.accTime, 100);
  EXPECT_EQ(s.waitTime, 2000);
  EXPECT_EQ(s.end, 100);
  EXPECT_EQ(s.overrun, 5);
  EXPECT_EQ(s.start, -5);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_NE(warnings[0].find("EndPoint \"1e39\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[2].find("AccTime \"12abc\""), std::string::npos) << warnings[2];
  s.accTime = 12;
  s.start = -12.5;
  ASSERT_TRUE(SaveMeasureSettings(path, AxisKind::Linear, s));
  const std::string text = ReadAll(path);
  EXPECT_NE(text.find("Interval=0.100000"), std::string::npos);
  EXPECT_NE(text.find("StartPoint=-12.500000"), std::string::npos);
  MeasureSettings back = LoadMeasureSettings(path, AxisKind::Linear);
  EXPECT_EQ(back.start, -12.5);
  EXPECT_EQ(back.accTime, 12);
  EXPECT_EQ(LoadMeasureSettings(path, AxisKind::BallScrew).speed, 20);  // other sections untouched
}

namespace {

// The rows a file gives, each as the writer prints it, for the cut table.
CutRead ReadForCuts(const std::string& path, const std::string& text, AxisKind kind) {
  WriteFile(path, text);
  CompensationTable t;
  CutRead out;
  const FileResult r = ImportCompensationFile(path, t, kind);
  out.refused = !r.ok;
  for (const CompensationPoint& p : t.rows)
    out.taken.push_back(std::to_string(p.index) + ": " + numtext::Format("%f %f", p.position, p.compensation));
  return out;
}

}  // namespace

// Every cut of the writer's table, and of a laser export, gives the written
// values or is refused; a ball-screw table cut at a line end no longer mixes
// its two runs.
TEST(CompensationFiles, EveryCutOfAFileGivesTheWrittenValuesOrIsRefused) {
  TempDir dir;
  CompensationTable linear;
  for (int i = 0; i < 6; ++i) linear.rows.push_back({i + 1, 100.0 * i, 1.25 * i - 3});
  const CutCounts l = ExpectEveryCutSafe(CpsText(linear), [&](const std::string& text) {
    return ReadForCuts(dir.Path() + "/t.cps", text, AxisKind::Linear);
  }, true);
  EXPECT_GT(l.fewerRows, 0) << "a linear table cut at a line end is a shorter table";

  // 5 forward and 5 reverse rows; nothing but the whole table is taken.
  CompensationTable screw;
  for (int i = 0; i < 5; ++i) screw.rows.push_back({i + 1, 100.0 * (i + 1), 1.0 * i});
  for (int i = 0; i < 5; ++i) screw.rows.push_back({i + 6, 100.0 * (5 - i), -1.0 * i});
  const CutCounts b = ExpectEveryCutSafe(CpsText(screw), [&](const std::string& text) {
    return ReadForCuts(dir.Path() + "/s.cps", text, AxisKind::BallScrew);
  }, false);
  EXPECT_EQ(b.fewerRows, 0);

  std::string rtl = "Targets\r\n0 10 20\r\n30\r\nFlags\r\nRun Target Data\r\n";
  for (int i = 0; i < 4; ++i) rtl += "1 " + std::to_string(i + 1) + " " + std::to_string(0.25 * i) + "\r\n";
  ExpectEveryCutSafe(rtl, [&](const std::string& text) { return ReadForCuts(dir.Path() + "/l.rtl", text, AxisKind::Linear); },
                     false);
  std::string rty = "Range: 3\r\n Axis Position Error\r\n";
  for (int i = 0; i < 3; ++i) rty += std::to_string(20 * i) + " " + std::to_string(360 * i + 7) + " x\r\n";
  ExpectEveryCutSafe(rty, [&](const std::string& text) { return ReadForCuts(dir.Path() + "/r.rty", text, AxisKind::Rotary); },
                     false);
}

TEST(CompensationFiles, ABallScrewTableIsTwoRunsOverTheSamePositions) {
  TempDir dir;
  const std::string path = dir.Path() + "/s.cps";
  auto table = [](std::initializer_list<double> positions) {
    std::string text = "Run Target Data\r\n";
    for (double p : positions) text += numtext::Format("%f 1.000000\r\n", p);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // null: taken
  } cases[] = {
      {"two runs", table({100, 200, 300, 300, 200, 100}), nullptr},
      {"odd rows", table({100, 200, 300, 300, 200}), "丝杠补偿表应有偶数行（正向、反向各一半），文件有5行，可能不完整"},
      // 10 + 10 rows cut after 14: the reverse rows would start at 1000.
      {"cut after 14 of 20 rows", table({100, 200, 300, 400, 500, 600, 700, 1000, 900, 800, 700, 600, 500, 400}),
       "丝杠补偿表的反向数据（第9行起）应与正向数据（第2至8行）位置相同、由高到低排列：文件第9行的位置1000.000000与第8行的"
       "700.000000不同，文件可能不完整"},
      {"reverse run ascending", table({100, 200, 100, 200}),
       "丝杠补偿表的反向数据（第4行起）应与正向数据（第2至3行）位置相同、由高到低排列：文件第4行的位置100.000000与第3行的"
       "200.000000不同，文件可能不完整"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CompensationTable t;
    const FileResult r = ImportCompensationFile(WriteFile(path, c.text), t, AxisKind::BallScrew);
    EXPECT_EQ(r.ok, c.reason == nullptr);
    EXPECT_EQ(r.error, c.reason ? c.reason : "");
  }
  // A table whose positions the page recomputed keeps its two runs.
  CompensationTable t;
  ASSERT_TRUE(ImportCompensationFile(WriteFile(path, table({100, 200, 300, 300, 200, 100})), t, AxisKind::BallScrew));
  t.start = 5;
  t.interval = 2.5;
  RecomputeRowPositions(t, AxisKind::BallScrew);
  ASSERT_TRUE(WriteCpsFile(path, t));
  EXPECT_TRUE(ImportCompensationFile(path, t, AxisKind::BallScrew));
  EXPECT_EQ(t.rows[3].position, 10);
}

TEST(CompensationFiles, AFolderOrAUtf16FileIsNamedAsSuch) {
  TempDir dir;
  CompensationTable t;
  FileResult r = ImportCompensationFile(dir.Path(), t, AxisKind::Linear);
  EXPECT_EQ(r.error, "“" + dir.Path() + "”是文件夹，不是文件");
  const std::string utf16 = WriteFile(dir.Path() + "/u.cps", std::string("\xFF\xFER\0u\0n\0", 8));
  r = ImportCompensationFile(utf16, t, AxisKind::Linear);
  EXPECT_NE(r.error.find("可能是UTF-16"), std::string::npos) << r.error;
}
