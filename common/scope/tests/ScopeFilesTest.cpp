// Wave files (write, read, compare, refusals, GBK and CRLF, Python's csv
// module as an outside reader), the scope settings file and the
// channel-bit definition files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "GbkText.h"
#include "ScopeSettingsFile.h"
#include "ScopeTexts.h"
#include "ScopeTestSupport.h"
#include "ScopeWaveFile.h"
#include "TempDir.h"
#include "common/testing/CutFileTable.h"

namespace {

class WaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBuildLanguage();
    texts = ScopeFileTexts::FromLanguage();
    ResetBitChannelSelections();
    info.setup = {10, 2, 130 * 256 + 131, 1 * 256 + 133, 0x0100, 2500, 0, 0, 0, 300};
    info.firstSample = 3;
    info.samplePeriodMs = 0.25;
    info.basePeriodMs = 0.125;
    info.startTime = 1767000000;
    info.params = {{"P0100", "设备类型", 1305}, {"P0200", "name, with comma", -7}};
    info.di = {0x0005, {"DI1", "DI3"}, {}};
    info.dout = {0, {}, {}};
    for (int i = 0; i < rows; ++i) {
      live.ch[0].m_samples[i] = i * 0.5 - 100;
      live.ch[1].m_samples[i] = -i * 0.001;
      live.di.m_samples[i] = i & 0x7;
    }
    live.ch[0].m_count = live.ch[1].m_count = live.di.m_count = rows;
  }
  std::string Bytes(const std::string& path) {
    std::string b;
    tw::ReadFileBytes(path, b);
    return b;
  }
  // The file's bytes with the first `from` (UTF-8) replaced by `to`.
  static std::string Replaced(std::string b, const std::string& from, const std::string& to) {
    const std::string f = tw::Utf8ToGbk(from);
    const size_t at = b.find(f);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) b.replace(at, f.size(), tw::Utf8ToGbk(to));
    return b;
  }
  static constexpr int rows = 1000;
  TempDir dir;
  ScopeFileTexts texts;
  ScopeRecordingInfo info;
  ScopeLiveChannels live;
  std::array<std::string, 4> names = {"位置指令", "速度,反馈", "DI", ""};
};

}  // namespace

TEST_F(WaveFileTest, RoundTripKeepsEverythingTheFileHolds) {
  const std::string path = dir.File("a.csv");
  ASSERT_TRUE(WriteScopeCsv(path, info, live, names, 1, texts).ok);
  const std::string bytes = Bytes(path);
  // GBK on disk, CRLF everywhere, no bare LF.
  EXPECT_NE(std::string::npos, bytes.find(tw::Utf8ToGbk("示波器波形文件,\t2\r\n")));
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') {
      ASSERT_EQ('\r', bytes[i - 1]) << i;
    }
  // A comma inside a parameter name became the full-width comma, so the
  // value after it stays the third field; the skipped heading keeps its comma.
  EXPECT_NE(std::string::npos, bytes.find("P0200,\tname\xA3\xAC with comma,\t-7\r\n"));
  EXPECT_NE(std::string::npos, bytes.find(tw::Utf8ToGbk("位置指令,速度,反馈,DI,")));
  EXPECT_NE(std::string::npos, bytes.find("DIBitChannelName,\tDI1,DI3\r\n"));

  ScopeLoadedFile f;
  ASSERT_TRUE(ReadScopeCsv(path, texts, f).ok);
  EXPECT_EQ("2", f.version);
  EXPECT_EQ(info.setup, f.info.setup);
  EXPECT_EQ(3, f.info.firstSample);
  EXPECT_DOUBLE_EQ(0.25, f.info.samplePeriodMs);
  EXPECT_DOUBLE_EQ(0.125, f.info.basePeriodMs);
  EXPECT_EQ(2, f.intervalMultiplier);
  EXPECT_EQ(info.startTime, f.info.startTime);
  ASSERT_EQ(2u, f.info.params.size());
  EXPECT_EQ(-7, f.info.params[1].value);
  EXPECT_EQ("设备类型", f.info.params[0].name);
  EXPECT_EQ(0x0005, f.info.di.bitset);
  EXPECT_EQ((std::vector<std::string>{"DI1", "DI3"}), f.info.di.names);
  EXPECT_EQ(rows, f.rows);
  EXPECT_EQ(rows, f.live.ch[0].m_count);
  EXPECT_EQ(rows, f.live.ch[1].m_count);
  EXPECT_EQ(0, f.live.ch[2].m_count);  // channel 3 is the DI channel (code 1)
  EXPECT_EQ(rows, f.live.di.m_count);
  for (int i = 0; i < rows; ++i) {
    EXPECT_DOUBLE_EQ(live.ch[0].m_samples[i], f.live.ch[0].m_samples[i]);
    EXPECT_NEAR(live.ch[1].m_samples[i], f.live.ch[1].m_samples[i], 0.0005);
    EXPECT_EQ(live.di.m_samples[i], f.live.di.m_samples[i]);
  }
  // The program-wide DI selection took the file's names with the DI colours of bits 0 and 2.
  int bits;
  std::vector<std::string> selNames;
  std::vector<uint32_t> colours;
  GetBitChannelSelection(true, bits, selNames, colours);
  EXPECT_EQ(0x5, bits);
  EXPECT_EQ((std::vector<uint32_t>{kDiBitColours[0], kDiBitColours[2]}), colours);

  // The tab writer's version 1 file reads back without DI/DO lines.
  const std::string tab = dir.File("tab.csv");
  std::array<std::vector<double>, 4> values = {std::vector<double>{1.5, 2.5}, {}, {}, {}};
  ASSERT_TRUE(WriteScopeCsvTab(tab, info, names, values, {3, 4}, {}, texts).ok);
  EXPECT_NE(std::string::npos, Bytes(tab).find("1.500,\t0.000,\t0.000,\t0.000,\t3,\t0\r\n"));
  ScopeLoadedFile t;
  ASSERT_TRUE(ReadScopeCsv(tab, texts, t).ok);
  EXPECT_EQ("1", t.version);
  EXPECT_EQ(2, t.live.di.m_count);
  EXPECT_EQ(4, t.live.di.m_samples[1]);

  // Channel 1 switched off records nothing; the rows of the other channels
  // are still written (counted from channel 1 alone they would all be lost).
  const std::string off = dir.File("tab-ch1-off.csv");
  values = {std::vector<double>{}, {7.25, 8.25, 9.25}, {}, {}};
  ASSERT_TRUE(WriteScopeCsvTab(off, info, names, values, {}, {}, texts).ok);
  EXPECT_NE(std::string::npos, Bytes(off).find("0.000,\t9.250,\t0.000,\t0.000,\t0,\t0\r\n"));
  ScopeLoadedFile o;
  ASSERT_TRUE(ReadScopeCsv(off, texts, o).ok);
  EXPECT_EQ(3, o.rows);
}

TEST_F(WaveFileTest, PythonCsvReadsTheFileInGbk) {
  const std::string path = dir.File("py.csv");
  ASSERT_TRUE(WriteScopeCsv(path, info, live, names, 1, texts).ok);
  const std::string script = dir.File("check.py");
  std::ofstream(script) << R"PY(
import csv, sys
with open(sys.argv[1], encoding='gbk', newline='') as f:
    rows = [[c.strip() for c in r] for r in csv.reader(f)]
assert rows[0][0] == '示波器波形文件' and rows[0][1] == '2', rows[0]
assert rows[2][1:] == ['10','2','33411','389','256','2500','0','0','0','300','3'], rows[2]
n = int(rows[9][1]) if rows[9][0] == '采样点数' else None
head = [r[0] for r in rows].index('采样点数')
n = int(rows[head][1])
assert n == 1000, n
data = rows[head + 8:]
assert len(data) == n, len(data)
assert all(len(r) == 6 for r in data)
assert rows[head + 7][:3] == ['位置指令', '速度', '反馈'], rows[head + 7]
assert float(data[999][0]) == 999 * 0.5 - 100 and int(data[5][4]) == 5
print('ok')
)PY";
  const std::string cmd = "/usr/bin/python3 '" + script + "' '" + path + "'";
  ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
}

TEST_F(WaveFileTest, TheReaderRefusesABadHeaderBeforeItTouchesAnything) {
  const std::string good = dir.File("good.csv");
  ASSERT_TRUE(WriteScopeCsv(good, info, live, names, 1, texts).ok);
  const std::string gbk = Bytes(good);
  auto replaced = [&](const std::string& from, const std::string& to) { return Replaced(gbk, from, to); };
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // expected message; empty: the caption is the read error
  } cases[] = {
      {"tag", replaced("示波器波形文件,", "别的文件,"), texts.wrongTag},
      {"no rows", replaced("采样点数,\t1000", "采样点数,\t0"), ""},
      {"too many rows", replaced("采样点数,\t1000", "采样点数,\t1000000"),
       FormatLangText(texts.tooMany, TextArgs{TextArg(10LL), TextArg(std::string("1000000")),
                                              TextArg(static_cast<long long>(kChannelCapacity))})},
      {"rows no number", replaced("采样点数,\t1000", "采样点数,\t1000x"), ""},
      {"bit count", replaced("DIBitChannelCount,\t2", "DIBitChannelCount,\t17"), ""},
      {"period", replaced("采样周期,\t0.250000ms", "采样周期,\t0ms"), ""},
      {"base period", replaced("基本采样周期,\t0.125000ms", "基本采样周期,\t-1ms"), ""},
      {"time", replaced("日", "-"), ""},
      {"empty", "", texts.wrongTag},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string(c.what) + ".csv");
    tw::WriteFileBytes(path, c.bytes);
    ScopeLoadedFile out;
    out.rows = 77;  // untouched on failure
    const ScopeResult r = ReadScopeCsv(path, texts, out);
    EXPECT_FALSE(r.ok) << c.what;
    if (!c.message.empty()) EXPECT_EQ(c.message, r.message) << c.what;
    else EXPECT_EQ(texts.readError, r.caption) << c.what;
    EXPECT_EQ(77, out.rows) << c.what;
  }
  ScopeLoadedFile out;
  EXPECT_FALSE(ReadScopeCsv(dir.File("missing.csv"), texts, out).ok);
}

// Every number of the file is taken only when it is wholly a number of its
// kind, and the file only with exactly its announced rows: a cut, a bad
// field, a short row or lines beyond the rows refuse it, in both readers,
// naming the lines; nothing of a refused file is taken.
TEST_F(WaveFileTest, BadRowsAndCutFilesAreRefusedWithTheirLines) {
  ScopeLiveChannels ten;
  for (int i = 0; i < 10; ++i) {
    ten.ch[0].m_samples[i] = i + 0.5;
    ten.ch[1].m_samples[i] = -i;
    ten.di.m_samples[i] = i;
  }
  ten.ch[0].m_count = ten.ch[1].m_count = ten.di.m_count = 10;
  const std::string good = dir.File("ten.csv");
  ASSERT_TRUE(WriteScopeCsv(good, info, ten, names, 1, texts).ok);
  const std::string gbk = Bytes(good);
  const size_t headEnd = gbk.find("0.500,");
  ASSERT_NE(std::string::npos, headEnd);
  // The file's lines; the sample rows are the last ten.
  std::vector<std::string> lines;
  for (size_t at = 0; at < gbk.size();) {
    const size_t end = gbk.find("\r\n", at);
    lines.push_back(gbk.substr(at, end - at));
    at = end + 2;
  }
  const int firstRow = static_cast<int>(lines.size()) - 10;  // 0-based index of sample row 0
  auto join = [](const std::vector<std::string>& l) {
    std::string b;
    for (const auto& x : l) b += x + "\r\n";
    return b;
  };
  auto withRow = [&](int row, const std::string& text) {
    std::vector<std::string> l = lines;
    l[static_cast<size_t>(firstRow + row)] = text;
    return join(l);
  };
  auto header = [&](const std::string& from, const std::string& to) { return Replaced(gbk, from, to); };
  const std::string line = [&](int row) { return std::to_string(firstRow + row + 1); }(3);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // the reason the readers give
    bool compareReads = true;  // the compare reader skips the parameter and bit lines
  } cases[] = {
      {"cut after 6 of 10 rows", join({lines.begin(), lines.end() - 4}), FormatLangText(texts.cutShort, {10, 6})},
      {"cut inside the header", join({lines.begin(), lines.begin() + 3}), ""},
      {"abc", withRow(3, "abc,0.000,0.000,0.000,3,0"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"12abc", withRow(3, "12abc,0.000,0.000,0.000,3,0"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"nan", withRow(3, "nan,0.000,0.000,0.000,3,0"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"inf", withRow(3, "1,inf,0.000,0.000,3,0"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"empty field", withRow(3, "1,,0.000,0.000,3,0"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"short row", withRow(3, "3.500,-3.000"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"seven fields", withRow(3, "3.5,-3,0,0,3,0,9"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"DI word a decimal", withRow(3, "3.5,-3,0,0,3.5,0"), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"empty row", withRow(3, ""), FormatLangText(texts.badRows, TextArgs{TextArg(line)})},
      {"one row too many", gbk + "10.500,-10.000,0.000,0.000,10,0\r\n", FormatLangText(texts.extraLines, {10})},
      {"row count 12abc", header("采样点数,\t10", "采样点数,\t12abc"), ""},
      {"set-up value 1e3", header("采样参数,\t10,", "采样参数,\t1e3,"), ""},
      {"set-up value 0x10", header("采样参数,\t10,", "采样参数,\t0x10,"), ""},
      {"parameter value x", header(",\t-7\r\n", ",\tx\r\n"), "", false},
      {"period 0.25abcms", header("采样周期,\t0.250000ms", "采样周期,\t0.25abcms"), ""},
      {"period nanms", header("采样周期,\t0.250000ms", "采样周期,\tnanms"), ""},
      {"bit set abc", header("DIBitset,\t5", "DIBitset,\tabc"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("bad.csv");
    tw::WriteFileBytes(path, c.bytes);
    ScopeLoadedFile out;
    out.rows = 77;
    const ScopeResult r = ReadScopeCsv(path, texts, out);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(texts.readError, r.caption);
    if (!c.message.empty()) EXPECT_EQ(c.message, r.message);
    else EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(77, out.rows);
    if (!c.compareReads) continue;
    std::array<CChannel, 4> compare;
    compare[0].m_count = 5;
    const ScopeResult rc = ReadCompareCsv(path, texts, info, [](int) { return std::string("N"); }, compare);
    EXPECT_FALSE(rc.ok);
    EXPECT_EQ(5, compare[0].m_count);
    if (!c.message.empty()) EXPECT_EQ(c.message, rc.message);
  }
  // A header value names its line and text.
  tw::WriteFileBytes(dir.File("h.csv"), header("采样点数,\t10", "采样点数,\t12abc"));
  ScopeLoadedFile out;
  const ScopeResult r = ReadScopeCsv(dir.File("h.csv"), texts, out);
  EXPECT_NE(std::string::npos, r.message.find("12abc")) << r.message;
  // Blank lines after the rows, and blanks around the numbers, are no fault.
  tw::WriteFileBytes(dir.File("blank.csv"), withRow(3, " 3.5 ,\t-3, 0,0 , 3,0") + "\r\n\r\n");
  ASSERT_TRUE(ReadScopeCsv(dir.File("blank.csv"), texts, out).ok);
  EXPECT_EQ(10, out.live.ch[0].m_count);
  EXPECT_DOUBLE_EQ(3.5, out.live.ch[0].m_samples[3]);
  // Every refused row is named.
  std::vector<std::string> l = lines;
  for (int i = 0; i < 10; ++i) l[static_cast<size_t>(firstRow + i)] = "x";
  tw::WriteFileBytes(dir.File("many.csv"), join(l));
  const ScopeResult many = ReadScopeCsv(dir.File("many.csv"), texts, out);
  EXPECT_NE(std::string::npos, many.message.find(std::to_string(firstRow + 1) + ", ")) << many.message;
}

namespace {

// What a reader took from a wave file, each value as one text, for the cut
// table: the header's numbers, then every sample row.
CutRead WaveRead(const std::string& path, const std::string& bytes, const ScopeFileTexts& texts,
                 const ScopeFileForm& form) {
  tw::WriteFileBytes(path, bytes);
  ScopeLoadedFile f;
  CutRead got;
  if (!ReadScopeCsv(path, texts, f, form).ok) {
    got.refused = true;
    return got;
  }
  char buf[200];
  for (int v : f.info.setup) got.taken.push_back("setup " + std::to_string(v));
  std::snprintf(buf, sizeof buf, "first %d periods %.6f %.6f start %lld rows %d bits %d/%d", f.info.firstSample,
                f.info.samplePeriodMs, f.info.basePeriodMs, static_cast<long long>(f.info.startTime), f.rows,
                f.info.di.bitset, f.info.dout.bitset);
  got.taken.push_back(buf);
  for (const auto& p : f.info.params) got.taken.push_back(p.code + "=" + std::to_string(p.value));
  for (int i = 0; i < f.live.ch[0].m_count; ++i) {
    std::snprintf(buf, sizeof buf, "row %d: %.3f %.3f %d %d", i, f.live.ch[0].m_samples[size_t(i)],
                  i < f.live.ch[1].m_count ? f.live.ch[1].m_samples[size_t(i)] : -1.0,
                  i < f.live.di.m_count ? f.live.di.m_samples[size_t(i)] : -1,
                  i < f.live.dout.m_count ? f.live.dout.m_samples[size_t(i)] : -1);
    got.taken.push_back(buf);
  }
  return got;
}

}  // namespace

// The two programs' forms of the one wave file: the main program saves
// version 2 with the DI/DO bit lines and opens every version; the EtherCAT
// program saves version 1 without them and opens only version 1. Each
// form's own file cut at every byte is refused or read back as written.
TEST_F(WaveFileTest, EachProgramsFormRoundTripsAndSurvivesEveryCut) {
  const ScopeFileForm mainForm;
  const ScopeFileForm ecatForm{1, true};
  // Ten rows; the DO word of the last rows has several digits, so a cut
  // inside it would still be a number.
  info.setup[3] = 1 * 256 + 2;  // channel 3 the DI, channel 4 the DO channel
  info.dout = {0x0003, {"DO1", "DO2"}, {}};
  ScopeLiveChannels ten;
  for (int i = 0; i < 10; ++i) {
    ten.ch[0].m_samples[size_t(i)] = i * 12.5 - 3;
    ten.ch[1].m_samples[size_t(i)] = -i * 1.25;
    ten.di.m_samples[size_t(i)] = i;
    ten.dout.m_samples[size_t(i)] = 1000 + i * 111;
  }
  ten.ch[0].m_count = ten.ch[1].m_count = ten.di.m_count = ten.dout.m_count = 10;

  struct Form {
    const char* what;
    ScopeFileForm form;
    const char* tagLine;
    bool bitLines;
  } forms[] = {{"main program, version 2", mainForm, "示波器波形文件,\t2\r\n", true},
               {"EtherCAT program, version 1", ecatForm, "示波器波形文件,\t1\r\n", false}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    const std::string path = dir.File("form.csv");
    ASSERT_TRUE(WriteScopeCsv(path, info, ten, names, 1, texts, ScopeWriteMode::Replace, form.form).ok);
    const std::string bytes = Bytes(path);
    EXPECT_EQ(0u, bytes.find(tw::Utf8ToGbk(form.tagLine)));
    EXPECT_EQ(form.bitLines, bytes.find("DIBitset,\t") != std::string::npos);
    // The row count line is followed by the bit lines or directly by the heading.
    const size_t count = bytes.find(tw::Utf8ToGbk("采样点数,\t10\r\n"));
    ASSERT_NE(std::string::npos, count);
    EXPECT_EQ(form.bitLines ? "DIBitset" : tw::Utf8ToGbk("位置指令"),
              bytes.substr(count + tw::Utf8ToGbk("采样点数,\t10\r\n").size(), form.bitLines ? 8 : 8));

    ScopeLoadedFile f;
    ASSERT_TRUE(ReadScopeCsv(path, texts, f, form.form).ok);
    EXPECT_EQ(form.bitLines, f.bitLines);
    EXPECT_EQ(info.setup, f.info.setup);
    EXPECT_EQ(10, f.live.dout.m_count);
    EXPECT_EQ(1999, f.live.dout.m_samples[9]);
    EXPECT_EQ(form.bitLines ? 0x0003 : 0, f.info.dout.bitset);
    // The main program opens the other form's file too.
    ScopeLoadedFile m;
    ASSERT_TRUE(ReadScopeCsv(path, texts, m).ok);
    EXPECT_EQ(f.live.ch[0].m_samples, m.live.ch[0].m_samples);
    std::array<CChannel, 4> compare;
    EXPECT_TRUE(ReadCompareCsv(path, texts, info, [](int) { return std::string("N"); }, compare, form.form).ok);
    EXPECT_EQ(10, compare[0].m_count);

    const CutCounts counts = ExpectEveryCutSafe(
        bytes, [&](const std::string& cut) { return WaveRead(dir.File("cut.csv"), cut, texts, form.form); }, false);
    EXPECT_GT(counts.refused, 0);
  }

  // The EtherCAT program refuses every other version as a file of another
  // kind, in both readers, and takes nothing from it; the main program's
  // own version 2 file among them.
  const std::string own = dir.File("own.csv");
  ASSERT_TRUE(WriteScopeCsv(own, info, ten, names, 1, texts, ScopeWriteMode::Replace, ecatForm).ok);
  const std::string v1 = Bytes(own);
  const std::string main2 = dir.File("main.csv");
  ASSERT_TRUE(WriteScopeCsv(main2, info, ten, names, 1, texts).ok);
  struct Refused {
    const char* version;
    std::string bytes;
  } refused[] = {{"2 (the main program's file)", Bytes(main2)},
                 {"2", Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件,\t2\r\n")},
                 {"7", Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件,\t7\r\n")},
                 {"x", Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件,\tx\r\n")},
                 {"0", Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件,\t0\r\n")},
                 {"1.0", Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件,\t1.0\r\n")},
                 {"none", Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件\r\n")}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.version);
    const std::string path = dir.File("version.csv");
    tw::WriteFileBytes(path, r.bytes);
    ScopeLoadedFile out;
    out.rows = 77;
    const ScopeResult read = ReadScopeCsv(path, texts, out, ecatForm);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(texts.wrongTag, read.message);
    EXPECT_EQ(77, out.rows);
    std::array<CChannel, 4> compare;
    compare[0].m_count = 5;
    EXPECT_EQ(texts.wrongCompareTag,
              ReadCompareCsv(path, texts, info, [](int) { return std::string("N"); }, compare, ecatForm).message);
    EXPECT_EQ(5, compare[0].m_count);
  }
  // Blanks around the version are no other version.
  tw::WriteFileBytes(dir.File("blank.csv"), Replaced(v1, "示波器波形文件,\t1\r\n", "示波器波形文件, 1 \r\n"));
  ScopeLoadedFile blank;
  EXPECT_TRUE(ReadScopeCsv(dir.File("blank.csv"), texts, blank, ecatForm).ok);
}

TEST_F(WaveFileTest, CompareNeedsTheSameSetupAndPeriods) {
  const std::string path = dir.File("c.csv");
  ASSERT_TRUE(WriteScopeCsv(path, info, live, names, 1, texts).ok);
  auto name = [](int code) { return "N" + std::to_string(code); };
  std::array<CChannel, 4> compare;
  ScopeRecordingInfo cur = info;
  ASSERT_TRUE(ReadCompareCsv(path, texts, cur, name, compare).ok);
  EXPECT_EQ(rows, compare[0].m_count);
  EXPECT_EQ(texts.compareName[1] + "N131", compare[1].m_name);
  EXPECT_EQ(0, compare[2].m_count);  // a DI code is not compared

  cur.samplePeriodMs = 0.2505;
  EXPECT_TRUE(ReadCompareCsv(path, texts, cur, name, compare).ok);
  cur.samplePeriodMs = 0.252;
  EXPECT_EQ(texts.periodMismatch, ReadCompareCsv(path, texts, cur, name, compare).message);
  cur = info;
  cur.basePeriodMs = 0.0625;
  EXPECT_EQ(texts.baseMismatch, ReadCompareCsv(path, texts, cur, name, compare).message);
  cur = info;
  cur.setup[9] = 301;
  compare[0].m_count = 5;
  EXPECT_EQ(texts.setupMismatch, ReadCompareCsv(path, texts, cur, name, compare).message);
  EXPECT_EQ(5, compare[0].m_count);  // kept as it was
}

TEST_F(WaveFileTest, AutosaveFilesNeverReplaceAFile) {
  std::string first, second;
  ASSERT_TRUE(WriteScopeCsvNewFile(dir.Path(), info.startTime, info, live, names, texts, &first).ok);
  ASSERT_TRUE(WriteScopeCsvNewFile(dir.Path(), info.startTime, info, live, names, texts, &second).ok);
  EXPECT_NE(first, second);
  EXPECT_EQ(".csv", first.substr(first.size() - 4));
  EXPECT_EQ("_2.csv", second.substr(second.size() - 6));
  // A file in the way of a KeepExisting write stays as it was.
  tw::WriteFileBytes(dir.File("x.csv"), "keep");
  EXPECT_FALSE(WriteScopeCsv(dir.File("x.csv"), info, live, names, 0, texts, ScopeWriteMode::KeepExisting).ok);
  EXPECT_EQ("keep", Bytes(dir.File("x.csv")));
  // An unwritable folder: the system's reason, the write-error caption, no file.
  const ScopeResult r = WriteScopeCsv(dir.File("no/such/folder.csv"), info, live, names, 0, texts);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(texts.writeError, r.caption);
  EXPECT_FALSE(r.message.empty());
}

TEST(ScopeSettings, PointsFolderAndChannelFile) {
  TempDir dir;
  const std::string ini = dir.File("scope.ini");
  struct Case {
    const char* count;
    int points;
    bool warned;
  } cases[] = {{"8192", 8192, false}, {"4032", 4032, false}, {"240000", 240000, false}, {"4096x", 4096, true},
               {"4100", 4096, true},  {"3968", 4096, true},  {"240064", 4096, true},  {"-64", 4096, true},
               {nullptr, 4096, false}};
  for (const Case& c : cases) {
    std::ofstream(ini) << "[NewScopePoints]\r\n" << (c.count ? std::string("count=") + c.count + "\r\n" : "");
    bool warned = false;
    const ScopeSettings s = LoadScopeSettings(ini, dir.Path() + "/", [&](const std::string&) { warned = true; });
    EXPECT_EQ(c.points, s.scopePoints) << (c.count ? c.count : "none");
    EXPECT_EQ(c.warned, warned) << (c.count ? c.count : "none");
  }
  // The default "C:\" and a path with a trailing separator never count as a folder.
  ScopeSettings s = LoadScopeSettings(ini, dir.Path() + "/");
  EXPECT_EQ(dir.Path() + "/WaveFiles", s.saveFolder);
  struct stat st{};
  EXPECT_EQ(0, ::stat(s.saveFolder.c_str(), &st));
  std::ofstream(ini) << "[NewScopeFilePath]\r\npath=" << dir.Path() << "\r\n";
  EXPECT_EQ(dir.Path(), LoadScopeSettings(ini, dir.Path() + "/").saveFolder);
  std::ofstream(ini) << "[NewScopeFilePath]\r\npath=" << dir.Path() << "/\r\n";
  EXPECT_EQ(dir.Path() + "/WaveFiles", LoadScopeSettings(ini, dir.Path() + "/").saveFolder);

  // The channel-file path is written back only when it exists.
  EXPECT_FALSE(SaveScopeSettings(ini, dir.File("gone.txt")));
  EXPECT_TRUE(SaveScopeSettings(ini, dir.Path()));
  EXPECT_EQ(dir.Path(), LoadScopeSettings(ini, dir.Path() + "/").channelFilePath);
}

// A record missing a field is left out and named; the records after it are
// read from their own lines, not shifted by one field.
TEST(ChannelBitFile, AShortRecordIsNamedAndTheNextLinesStayWhole) {
  TempDir dir;
  std::string text = "kind code name";
  for (int i = 0; i < 16; ++i) text += " b" + std::to_string(i);
  text += "\r\n";
  for (int code = 130; code < 135; ++code) {
    text += "0\t" + std::to_string(code) + "\tch" + std::to_string(code);
    for (int i = 0; i < (code == 131 ? 15 : 16); ++i) text += "\tbit" + std::to_string(i);
    text += "\r\n";
  }
  tw::WriteFileBytes(dir.File("ChBit.txt"), text);
  std::vector<CHBit> list;
  std::string warning;
  ASSERT_EQ(1, LoadChBitDefinitions(2052, dir.Path(), list, [&](const std::string& w) { warning = w; }));
  ASSERT_EQ(4u, list.size());
  EXPECT_EQ("NULL", GetChannelNameByCode(list, 131));
  for (int code : {130, 132, 133, 134}) EXPECT_EQ("ch" + std::to_string(code), GetChannelNameByCode(list, code));
  EXPECT_EQ("bit15", list.back().bitTexts[15]);
  EXPECT_EQ("ChBit.txt：以下记录未读取：\n  第3行：有18个字段，应为19个", warning);
}

TEST(ChannelBitFile, RecordsByLocale) {
  TempDir dir;
  std::string head = "kind code name";
  for (int i = 0; i < 16; ++i) head += " b" + std::to_string(i);
  auto record = [](const char* kind, int code, const char* name) {
    std::string r = std::string(kind) + "\t" + std::to_string(code) + "\t" + name;
    for (int i = 0; i < 16; ++i) r += "\tbit" + std::to_string(i);
    return r;
  };
  const std::string text = head + "\r\n" + record("0", 133, "位置") + "\r\n" + record("1", 134, "skipped") + "\r\n" +
                           record("x", 135, "kind_x") + "\n" + record("0", 133, "second") + "\r\n0 136 short";
  tw::WriteFileBytes(dir.File("ChBit.txt"), tw::Utf8ToGbk(text));
  std::vector<CHBit> list;
  std::string warning;
  ASSERT_EQ(1, LoadChBitDefinitions(2052, dir.Path(), list, [&](const std::string& w) { warning = w; }));
  // Kind 1 skipped; kind "x" is no integer and the last record is short:
  // both left out and named.
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("位置", GetChannelNameByCode(list, 133));  // the first of two wins
  EXPECT_EQ("NULL", GetChannelNameByCode(list, 135));
  EXPECT_EQ("NULL", GetChannelNameByCode(list, 134));
  EXPECT_NE(std::string::npos, warning.find("第4行：类型“x”不是整数")) << warning;
  EXPECT_NE(std::string::npos, warning.find("第6行：最后一行没有行尾")) << warning;
  EXPECT_EQ(0, GetPrecisionClassByName("位置"));
  EXPECT_EQ(16u, list[0].bitTexts.size());
  EXPECT_EQ("bit15", list[0].bitTexts[15]);
  // No file for the locale, or another locale: the list stays.
  EXPECT_EQ(0, LoadChBitDefinitions(1033, dir.Path(), list));
  EXPECT_EQ(0, LoadChBitDefinitions(1041, dir.Path(), list));
  EXPECT_EQ(2u, list.size());
  tw::WriteFileBytes(dir.File("ChBit_T.txt"), head);
  EXPECT_EQ(1, LoadChBitDefinitions(1028, dir.Path(), list));
  EXPECT_TRUE(list.empty());

  // Kinds and codes that are no whole integer leave their record out, named;
  // the good records around them stay.
  struct Case {
    const char* kind;
    const char* code;
    const char* named;  // empty: taken
  } cases[] = {{"0", "12abc", "代码“12abc”"}, {"0", "0x10", "代码“0x10”"}, {"0", "1e3", "代码“1e3”"},
               {"0x0", "5", "类型“0x0”"},    {"0.0", "5", "类型“0.0”"},   {"-0", "+7", ""},
               {"0", "99999999999", "代码"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.code);
    std::string r = std::string(c.kind) + "\t" + c.code + "\tname";
    for (int i = 0; i < 16; ++i) r += "\tb";
    tw::WriteFileBytes(dir.File("ChBit_E.txt"), head + "\r\n" + record("0", 1, "one") + "\r\n" + r + "\r\n");
    std::string w;
    ASSERT_EQ(1, LoadChBitDefinitions(1033, dir.Path(), list, [&](const std::string& t) { w = t; }));
    EXPECT_EQ(list.size(), *c.named ? 1u : 2u);
    EXPECT_EQ("one", GetChannelNameByCode(list, 1));
    if (*c.named) EXPECT_NE(std::string::npos, w.find(c.named)) << w;
    else EXPECT_TRUE(w.empty()) << w;
  }
}
