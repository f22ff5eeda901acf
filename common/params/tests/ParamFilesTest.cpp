// Parameter text files against the catalogue of a shipped database: value
// texts, golden files written and opened byte for byte, lines the load
// refuses, the comparison of two files and the custom group in the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "ParamBackup.h"
#include "ParamCompare.h"
#include "ParamOperations.h"
#include "ParamCustomGroup.h"
#include "ParamTextFile.h"
#include "NotNumberTexts.h"
#include "ParamsFixture.h"
#include "common/testing/CutFileTable.h"

namespace {

std::string Golden(const std::string& name) { return TempRiriData::SourceDir() + "/common/params/tests/golden/" + name; }

std::string Bytes(const std::string& path) {
  std::string out;
  tw::ReadFileBytes(path, out);
  return out;
}

class ParamFilesTest : public ParamsDriveTest {};

TEST_F(ParamFilesTest, ValueTextsConvertBothWays) {
  struct Case {
    const char* code;
    int64_t raw;
    const char* text;
  } cases[] = {
      {"P0600", 1234, "123.4"},        // one decimal
      {"P0121", 255, "0xFF"},          // hexadecimal
      {"P0331", -1, "0xFFFFFFFF"},     // hexadecimal, all 32 bits
      {"P1351", -70000, "-70000"},     // signed 32 bits
      {"P0942", 70, "700"},            // negative decimals: shown value is raw * 10
      {"P0300", 2, "2"},               // option parameters keep their number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CDBPARAMETER p = Record(c.code);
    EXPECT_EQ(paramfile::FormatValueText(p, c.raw), c.text);
    int64_t raw = 0;
    ASSERT_TRUE(paramfile::ParseValueText(p, c.text, raw));
    EXPECT_EQ(raw, p.ShowType == 1 ? static_cast<int64_t>(static_cast<uint32_t>(c.raw)) : c.raw);
  }
  // Other spellings a file may carry.
  int64_t raw = 0;
  EXPECT_TRUE(paramfile::ParseValueText(Record("P0600"), "  123.40\r", raw));
  EXPECT_EQ(raw, 1234);
  EXPECT_TRUE(paramfile::ParseValueText(Record("P0121"), "255", raw));
  EXPECT_EQ(raw, 255) << "hexadecimal parameters also take decimal text";
  for (const char* bad : {"", "abc", "--", "0x"})
    EXPECT_FALSE(paramfile::ParseValueText(Record(bad[0] == '0' ? "P0121" : "P0600"), bad, raw)) << bad;
}

TEST_F(ParamFilesTest, TextsThatAreNoValueAreRefusedNotTakenAsZero) {
  int64_t raw = 7;
  // Only a whole number of the parameter's kind is a value: decimal (P0600),
  // decimal whose range holds 0 (P1351) and hexadecimal (P0121).
  for (const char* text : {"NAN", "+inf", "infinity", "nan(1)"})
    EXPECT_FALSE(paramfile::ParseValueText(Record("P0600"), text, raw)) << text;
  const std::string badPath = TempPath("texts.txt");
  for (const char* code : {"P0600", "P1351", "P0121"}) {
    const CDBPARAMETER rec = Record(code);
    for (const std::string& text : rec.ShowType == 1 ? TextsThatAreNoHexadecimal() : TextsThatAreNoDecimal()) {
      EXPECT_FALSE(paramfile::ParseValueText(rec, text, raw)) << code << " '" << text << "'";
      // A code once a file: twice, the file is refused whole.
      ASSERT_TRUE(paramfile::WriteFileText(badPath, "h\r\nh\r\nh\r\nh\r\n" + std::string(code) + " " + text + "\r\n"));
      const paramfile::LoadResult texts = paramfile::LoadRecipe(*m_sys, badPath);
      EXPECT_EQ(texts.applied, 0) << code << " '" << text << "'";
      EXPECT_EQ(texts.rejected.size(), 1u) << code << " '" << text << "'";
    }
  }
  EXPECT_EQ(raw, 7) << "a refused text leaves the value alone";
  for (const char* code : {"P0600", "P1351", "P0121"}) EXPECT_EQ(Record(code).ValueValid, 0) << code;
  std::string message;
  EXPECT_EQ(m_sys->CheckParamRange("P0600", std::nan(""), message), 0);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(m_sys->CheckParamRange("P0600", INFINITY, message), 0);
  m_sim.ClearRequestLog();
  EXPECT_EQ(WriteParamValue("P0600", m_sys->GetDriveAccess(), std::nan("")), 0);
  EXPECT_TRUE(m_sim.RequestLog().empty()) << "nothing reaches the drive";

  // Hexadecimal: beyond 64 bits is refused; the most negative value is kept.
  const CDBPARAMETER hex = Record("P0121");
  EXPECT_FALSE(paramfile::ParseValueText(hex, "0x10000000000000000", raw));
  EXPECT_FALSE(paramfile::ParseValueText(hex, "99999999999999999999", raw));
  ASSERT_TRUE(paramfile::ParseValueText(hex, "-0x8000000000000000", raw));
  EXPECT_EQ(raw, INT64_MIN);
  EXPECT_FALSE(paramfile::ParseValueText(hex, "-0x8000000000000001", raw));
  ASSERT_TRUE(paramfile::ParseValueText(hex, "0xFFFFFFFFFFFFFFFF", raw));
  EXPECT_EQ(raw, -1);

  // In a file, such lines are refused with the rest of the file taken.
  const std::string path = TempPath("bad.txt");
  ASSERT_TRUE(paramfile::WriteFileText(path, "h\r\nh\r\nh\r\nh\r\nP0600 nan\r\nP0121 0x1FFFFFFFFFFFFFFFF\r\nP0602 20.00\r\n"));
  const paramfile::LoadResult r = paramfile::LoadRecipe(*m_sys, path);
  EXPECT_EQ(r.applied, 1);
  ASSERT_EQ(r.rejected.size(), 2u);
  EXPECT_EQ(Record("P0600").ValueValid, 0);
}

TEST_F(ParamFilesTest, FoldersHugeFilesAndEveryKindOfLineEnd) {
  // A folder is refused and said to be one.
  std::vector<paramfile::Entry> entries;
  paramfile::ReadError why = paramfile::ReadError::kNone;
  EXPECT_FALSE(paramfile::ReadEntries(m_data.root, entries, &why));
  EXPECT_EQ(why, paramfile::ReadError::kFolder);
  const paramfile::LoadResult folder = paramfile::LoadRecipe(*m_sys, m_data.root);
  EXPECT_FALSE(folder.opened);
  EXPECT_NE(folder.why.find("是文件夹"), std::string::npos) << folder.why;
  std::string name;
  EXPECT_FALSE(paramfile::ReadDatabaseLine(m_data.root, name));

  // Far larger than any parameter file: refused before it is read.
  const std::string big = TempPath("big.txt");
  {
    std::ofstream out(big, std::ios::binary);
    const std::string line(1023, 'x');
    for (int i = 0; i < 5 * 1024; ++i) out << line << '\n';
  }
  EXPECT_FALSE(paramfile::ReadEntries(big, entries, &why));
  EXPECT_EQ(why, paramfile::ReadError::kTooLarge);
  EXPECT_EQ(paramfile::LoadRecipe(*m_sys, big).error, paramfile::ReadError::kTooLarge);

  // CR LF, LF and CR alone all end lines.
  const std::string body = "ECAT_210.5.mdb|a|b|c|P0600 12.5|P0602 20.00|P1406 300|";
  for (const char* eol : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(eol[0] == '\r' && eol[1] ? "CR LF" : eol[0] == '\n' ? "LF" : "CR");
    std::string text = body;
    for (size_t at; (at = text.find('|')) != std::string::npos;) text.replace(at, 1, eol);
    const std::string path = TempPath("ends.txt");
    ASSERT_TRUE(paramfile::WriteFileText(path, text));
    ASSERT_TRUE(paramfile::ReadEntries(path, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].code, "P0600");
    EXPECT_EQ(entries[0].lineNumber, 5);
    EXPECT_EQ(entries[2].value, "300");
    ASSERT_TRUE(paramfile::ReadDatabaseLine(path, name));
    EXPECT_EQ(name, "ECAT_210.5.mdb");
  }
}

TEST_F(ParamFilesTest, LongListsOfRefusedLinesAreBounded) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) lines.push_back(std::to_string(i) + ": P9999 " + std::string(i == 0 ? 5000 : 3, 'v'));
  const std::string text = paramfile::BoundedList(lines);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
  EXPECT_LT(text.size(), 20u * 130u);
  EXPECT_NE(text.find("... (100000)"), std::string::npos);
  EXPECT_EQ(paramfile::BoundedList({"a", "b"}), "a\nb");
}

TEST_F(ParamFilesTest, SavedRecipeMatchesGoldenFileAndReopensToTheSameValues) {
  m_sim.Registers().Set16(0x0200, 2105);
  m_sim.Registers().Set32(0x0202, static_cast<uint32_t>(-3));
  std::vector<CDBPARAMETER> records;
  for (auto [code, raw] : std::vector<std::pair<const char*, int64_t>>{
           {"P0600", 1234}, {"P0500", 0x6A3C}, {"P0121", 255}, {"P0300", 2}, {"P1351", -70000}, {"P0331", 0xFFFF},
           {"P0602", 3183}}) {
    CDBPARAMETER p;
    if (std::string(code) == "P0500") {
      p.NUM = code;  // the unlock register: not a catalogue parameter
      p.Width = 16;
    } else {
      p = Record(code);
    }
    p.CurValue = raw;
    records.push_back(p);
  }
  std::vector<std::string> header;
  ASSERT_TRUE(paramfile::DriveHeaderLines(m_sys->GetDriveAccess(), m_sys->GetWordOrder(), header));
  const std::string text = paramfile::BuildFileText(m_sys->m_strDSN, header, records);
  const std::string path = TempPath("saved.txt");
  ASSERT_TRUE(paramfile::WriteFileText(path, text));
  EXPECT_EQ(Bytes(path), Bytes(Golden("recipe_saved.txt"))) << "P0500 is never written";

  paramfile::LoadResult r = paramfile::LoadRecipe(*m_sys, path);
  ASSERT_TRUE(r.opened);
  EXPECT_TRUE(r.rejected.empty()) << r.rejected.front();
  EXPECT_EQ(r.applied, 6);
  for (const CDBPARAMETER& saved : records) {
    if (saved.NUM == "P0500") continue;
    CDBPARAMETER p = Record(saved.NUM);
    EXPECT_EQ(p.CurValue, saved.ShowType == 1 ? static_cast<int64_t>(static_cast<uint32_t>(saved.CurValue))
                                              : saved.CurValue)
        << saved.NUM;
    EXPECT_TRUE(p.Selected && p.ValueValid) << saved.NUM;
  }
  CDBPARAMETER unlock;
  EXPECT_FALSE(m_sys->FindParameter("P0500", unlock));
}

TEST_F(ParamFilesTest, InstalledFilesOpenUnchangedAndSaveBackByteForByte) {
  for (const char* name : {"backup_installed.txt", "modified_gbk.txt"}) {
    SCOPED_TRACE(name);
    m_sys->ClearParameterMarks();
    std::vector<paramfile::Entry> entries;
    ASSERT_TRUE(paramfile::ReadEntries(Golden(name), entries));
    paramfile::LoadResult r = paramfile::LoadRecipe(*m_sys, Golden(name));
    ASSERT_TRUE(r.opened);
    EXPECT_TRUE(r.rejected.empty()) << r.rejected.front();
    EXPECT_EQ(r.applied, static_cast<int>(entries.size()));

    // Saved again in file order with the file's own header lines.
    std::string utf8;
    ASSERT_TRUE(tw::ReadGbkTextFile(Golden(name), utf8));
    std::vector<std::string> lines;
    for (size_t pos = 0; lines.size() < 4;) {
      size_t end = utf8.find("\r\n", pos);
      lines.push_back(utf8.substr(pos, end - pos));
      pos = end + 2;
    }
    std::vector<CDBPARAMETER> records;
    for (const auto& e : entries) records.push_back(Record(e.code));
    const std::string out = TempPath("resaved.txt");
    ASSERT_TRUE(paramfile::WriteFileText(
        out, paramfile::BuildFileText(lines[0], {lines[1], lines[2], lines[3]}, records)));
    EXPECT_EQ(Bytes(out), Bytes(Golden(name)));
  }
  EXPECT_EQ(Record("P0610").CurValue, 250);
  EXPECT_EQ(Record("P0121").CurValue, 0x1C);
  EXPECT_EQ(Record("P1351").CurValue, -123456);
}

TEST_F(ParamFilesTest, RefusedLinesAreReportedAndLongLinesDoNotEndTheLoad) {
  const std::string longName(300, 'x');
  const std::string path = TempPath("mixed.txt");
  ASSERT_TRUE(paramfile::WriteFileText(
      path, "any\r\nheader\r\n" + longName + "\r\nlines\r\n"
            "P0600 99999\r\n"            // above 2000.0
            "P0602 0.10\r\n"             // below 0.15
            "P7777 1\r\n"                // not in the catalogue
            "P0601 fast\r\n"             // no number
            "P0829 6000\r\n"             // above its limiting parameter P0017 (5000)
            "P1406 " + longName + "\r\n"  // a long line, then more lines
            "p0610 1.5\r\n"              // code in another letter case
            "P1420 0.5"));               // last line without line end: maybe cut
  paramfile::LoadResult r = paramfile::LoadRecipe(*m_sys, path);
  ASSERT_TRUE(r.opened);
  EXPECT_EQ(r.applied, 1);
  ASSERT_EQ(r.rejected.size(), 7u);
  EXPECT_EQ(r.rejected[6], "12: P1420 0.5 (最后一行没有行尾，文件可能不完整（被截断）)");
  EXPECT_NE(r.rejected[0].find("P0600"), std::string::npos);
  EXPECT_NE(r.rejected[0].find("[1.0, 2000.0]"), std::string::npos) << r.rejected[0];
  EXPECT_NE(r.rejected[4].find("[0, 5000]"), std::string::npos) << r.rejected[4];
  for (const char* code : {"P0600", "P0602", "P0601", "P0829", "P1406"}) {
    CDBPARAMETER p = Record(code);
    EXPECT_FALSE(p.Selected || p.ValueValid) << code << " must not be ticked for writing";
    EXPECT_EQ(p.CurValue, p.DefaultValue) << code;
  }
  CDBPARAMETER unknown;
  EXPECT_FALSE(m_sys->FindParameter("P7777", unknown)) << "no record is made up for an unknown code";
  EXPECT_EQ(Record("P0610").CurValue, 150);
  EXPECT_FALSE(Record("P1420").ValueValid) << "nothing is taken from a line that may be cut";
  EXPECT_FALSE(paramfile::LoadRecipe(*m_sys, TempPath("missing.txt")).opened);
}

TEST_F(ParamFilesTest, ComparesTwoFilesByShownValue) {
  const std::string a = TempPath("a.txt"), b = TempPath("b.txt");
  const std::string header = "ECAT_210.5.mdb\r\nh\r\nh\r\nh\r\n";
  ASSERT_TRUE(paramfile::WriteFileText(a, header + "P0600 40\r\nP0602 31.83\r\nP0300 1\r\nP1406 200\r\n"
                                                   "P0610 1\r\nP9999 1\r\nP1351 5\r\n"));
  ASSERT_TRUE(paramfile::WriteFileText(b, header + "P0600 40.0\r\np0602 31.84\r\nP0300 2\r\nP9999 2\r\n"
                                                   "P1351 -5\r\nP0121 0x10\r\nP1406 380\r\n"));
  // A read-only parameter (a backup holds them: the software version,
  // monitor values) is compared like any other.
  m_sys->UpdateParameter("P1406", [](CDBPARAMETER& p) { p.RW = 2; });
  std::vector<std::pair<std::string, std::string>> f1, f2;
  paramcompare::ReadParamFile(*m_sys, a, f1);
  paramcompare::ReadParamFile(*m_sys, b, f2);
  EXPECT_EQ(f1.size(), 6u) << "codes outside the catalogue are left out";
  std::vector<CompareResultItem> d = paramcompare::Compare(*m_sys, f1, f2);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].code, "p0602") << "the code as file 2 spells it";
  EXPECT_EQ(d[0].name, "位置环增益");
  EXPECT_EQ(d[0].unit, "Hz");
  EXPECT_EQ(d[0].value1, "31.83");
  EXPECT_EQ(d[0].value2, "31.84");
  EXPECT_EQ(d[1].value1, "伺服使能") << "option parameters compare by option text";
  EXPECT_EQ(d[1].value2, "报警复位");
  EXPECT_EQ(d[2].code, "P1406");
  EXPECT_EQ(d[3].code, "P1351");

  // Identical files and files that cannot be read have no differences.
  EXPECT_TRUE(paramcompare::Compare(*m_sys, f1, f1).empty());
  std::vector<std::pair<std::string, std::string>> none;
  paramcompare::ReadParamFile(*m_sys, TempPath("missing.txt"), none);
  EXPECT_TRUE(none.empty());
}

TEST_F(ParamFilesTest, ComparingLargeFilesTakesOnePassOverEach) {
  // 20,000 lines a file, every second value different: a comparison of every
  // line against every line took seconds.
  std::vector<std::pair<std::string, std::string>> f1, f2;
  for (int i = 0; i < 20000; ++i) {
    f1.emplace_back("P" + std::to_string(10000 + i), std::to_string(i));
    f2.emplace_back("p" + std::to_string(10000 + i), std::to_string(i % 2 ? i : i + 1));
  }
  auto start = std::chrono::steady_clock::now();
  const std::vector<CompareResultItem> d = paramcompare::Compare(*m_sys, f1, f2);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(d.size(), 10000u);
  EXPECT_EQ(d.front().code, "p10000") << "file order, the code as file 2 spells it";
  EXPECT_LT(ms, 1000);
}

TEST_F(ParamFilesTest, CustomGroupIsKeptInTheDatabase) {
  ASSERT_TRUE(m_sys->LoadCustomTable());
  EXPECT_EQ(m_sys->GetCustoms(), (std::vector<std::string>{"P0600", "P0601", "P0602"}));
  ASSERT_TRUE(paramcustom::AddCodes(*m_sys, {"P1406", "P0300' or '1'='1"}));
  ASSERT_TRUE(paramcustom::RemoveCodes(*m_sys, {"P0601", "x' or '1'='1"}));
  const std::vector<std::string> expected{"P0600", "P0602", "P1406", "P0300' or '1'='1"};
  EXPECT_EQ(m_sys->GetCustoms(), expected) << "codes are values, never statement text";

  // A settings object opened afresh reads the same group from the file.
  m_sys.reset();
  CSysParam again;
  again.LoadSettings();
  ASSERT_TRUE(again.OpenDatabase());
  ASSERT_TRUE(again.LoadCustomTable());
  EXPECT_EQ(again.GetCustoms(), expected);

  CSysParam closed;
  EXPECT_FALSE(paramcustom::AddCodes(closed, {"P0600"})) << "nothing happens without an open database";
}


// A file as the editor and the backup write it, of a few kinds of value.
std::string WrittenRecipe(ParamsDriveTest& t, CSysParam& sys, std::vector<std::string>& codes) {
  std::vector<CDBPARAMETER> records;
  for (auto [code, raw] : std::vector<std::pair<const char*, int64_t>>{
           {"P0600", 1234}, {"P0121", 255}, {"P1351", -70000}, {"P0610", 250}}) {
    CDBPARAMETER p;
    EXPECT_TRUE(sys.FindParameter(code, p)) << code;
    p.CurValue = raw;
    records.push_back(p);
    codes.push_back(code);
  }
  (void)t;
  return paramfile::BuildFileText(sys.m_strDSN, {"ProductVersion 2105", "NostandardVersion -3", "RecipeVersion 1.0"},
                                  records);
}

TEST_F(ParamFilesTest, EveryCutOfAWrittenFileIsRefusedOrItsCutLineNamed) {
  std::vector<std::string> codes;
  const std::string whole = WrittenRecipe(*this, *m_sys, codes);
  const std::string path = TempPath("cut.txt");
  // The editor's load: the ticked records are what it took.
  const CutCounts recipe = ExpectEveryCutSafe(whole, [&](const std::string& text) {
    CutRead out;
    EXPECT_TRUE(tw::WriteFileBytes(path, text));
    m_sys->ClearParameterMarks();
    const paramfile::LoadResult r = paramfile::LoadRecipe(*m_sys, path);
    out.refused = !r.opened;
    for (const std::string& code : codes) {
      const CDBPARAMETER p = Record(code);
      if (p.Selected) out.taken.push_back(code + "=" + std::to_string(p.CurValue));
    }
    out.named = r.rejected;
    return out;
  }, true);
  EXPECT_GT(recipe.named, 0);
  EXPECT_GT(recipe.refused, 0) << "a cut in the head";
  // The restore: what it would write.
  const CutCounts restore = ExpectEveryCutSafe(whole, [&](const std::string& text) {
    CutRead out;
    EXPECT_TRUE(tw::WriteFileBytes(path, text));
    const parambackup::RestorePlan plan = parambackup::ReadRestoreFile(*m_sys, path);
    out.refused = !plan.opened;
    for (const CDBPARAMETER& p : plan.records) out.taken.push_back(p.NUM + "=" + std::to_string(p.CurValue));
    out.named = plan.rejected;
    return out;
  }, true);
  EXPECT_EQ(restore.named, recipe.named);
  // The comparison refuses a file whose last line may be cut.
  ExpectEveryCutSafe(whole, [&](const std::string& text) {
    CutRead out;
    EXPECT_TRUE(tw::WriteFileBytes(path, text));
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string why;
    out.refused = !paramcompare::ReadParamFile(*m_sys, path, pairs, &why);
    if (out.refused) EXPECT_NE(why.find(path), std::string::npos) << why;
    for (const auto& [code, value] : pairs) out.taken.push_back(code + "=" + value);
    return out;
  }, true);
}

TEST_F(ParamFilesTest, ACodeOnTwoLinesOrAFileOfAnotherEncodingIsRefusedWhole) {
  const std::string head = "ECAT_210.5.mdb\r\nh\r\nh\r\nh\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    paramfile::ReadError error;
    const char* said;
  } cases[] = {
      {"same code twice", head + "P0600 12.5\r\nP0602 20.00\r\nP0600 13.5\r\n", paramfile::ReadError::kDuplicate,
       "参数P0600出现两次（第5行和第7行）"},
      {"in two letter cases", head + "p0602 20.00\r\nP0602 21.00\r\n", paramfile::ReadError::kDuplicate,
       "参数P0602出现两次（第5行和第6行）"},
      {"UTF-16 with its mark", std::string("\xFF\xFE" "E\0C\0\r\0\n\0", 10), paramfile::ReadError::kNotText,
       "可能是UTF-16"},
      {"UTF-16 without its mark", std::string("E\0C\0\r\0\n\0P\0", 10), paramfile::ReadError::kNotText,
       "可能是UTF-16"},
      {"cut in its head", "ECAT_210.5.mdb\r\nProductVer", paramfile::ReadError::kCutHeader, "可能不完整"},
  };
  const std::string path = TempPath("refused.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(tw::WriteFileBytes(path, c.bytes));
    m_sys->ClearParameterMarks();
    const paramfile::LoadResult r = paramfile::LoadRecipe(*m_sys, path);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.error, c.error);
    EXPECT_NE(r.why.find(c.said), std::string::npos) << r.why;
    EXPECT_NE(r.why.find(path), std::string::npos) << "the file is named: " << r.why;
    EXPECT_FALSE(Record("P0600").Selected || Record("P0602").Selected) << "nothing of the file is taken";
    const parambackup::RestorePlan plan = parambackup::ReadRestoreFile(*m_sys, path);
    EXPECT_FALSE(plan.opened);
    EXPECT_TRUE(plan.records.empty());
    EXPECT_EQ(plan.why, r.why);
  }
}

}  // namespace
