#include "CompensationFiles.h"

#include "CNumberText.h"
#include "common/ini/FileReplace.h"
#include "common/ini/TextLines.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>

namespace precision {
namespace {

constexpr const char* kCpsHeader = "Run Target Data";

FileResult Refuse(CompensationTable& t, std::string why) {
  t.rows.clear();
  return FileResult{false, std::move(why)};
}

// The file's lines (the one line reader of the programs' text files);
// false when one is longer than the bound.
bool SplitLines(std::string_view text, tw::TextLines& lines) {
  lines = tw::SplitTextLines(text);
  for (std::string_view line : lines.lines)
    if (line.size() > kMaxLineBytes) return false;
  return true;
}

// True when line i (from 0) is the last line and has no line end: a value
// is never taken from it, the file may be cut short there.
bool CutAt(const tw::TextLines& lines, size_t i) { return !lines.lastLineEnded && i + 1 == lines.lines.size(); }

using textutil::IsBlank;
constexpr auto Trim = textutil::TrimView;

// Fields at spaces; runs of spaces are one separator, tabs separate nothing.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::string_view rest = Trim(line);
  while (!rest.empty()) {
    const size_t sp = rest.find(' ');
    if (sp == std::string_view::npos) {
      out.push_back(rest);
      break;
    }
    out.push_back(rest.substr(0, sp));
    rest = Trim(rest.substr(sp + 1));
  }
  return out;
}

// A field that is wholly a finite decimal number.
bool Number(std::string_view field, double& value) { return numtext::ParseDecimal(std::string(field), &value); }

// Why a file with a field that is no number is refused: its line (counted
// from 1) and the field.
std::string BadNumber(size_t line, std::string_view field) {
  std::string shown(field.substr(0, 40));
  return "文件第" + std::to_string(line + 1) + "行的数值无效：“" + shown + "”";
}

const char* kTooManyPoints = "文件中的点数超过补偿表上限";

bool StartsWith(std::string_view line, std::string_view word) { return line.substr(0, word.size()) == word; }

std::string TooManyText() { return std::string(kTooManyPoints) + "[" + std::to_string(kTableWords) + "]"; }

}  // namespace

FileResult ReadCpsText(std::string_view text, CompensationTable& t) {
  tw::TextLines in;
  if (!SplitLines(text, in)) return Refuse(t, "文件中的行过长");
  const std::vector<std::string_view>& lines = in.lines;
  size_t i = 0;
  while (i < lines.size() && !StartsWith(Trim(lines[i]), kCpsHeader)) ++i;
  if (i < lines.size() && CutAt(in, i)) return Refuse(t, tw::CutShortText(std::string()));
  // Every line after the head, to the end, is one row of exactly two numbers
  // separated by spaces: a blank, short or long line (or one whose numbers a
  // tab separates) is no row, and the file is refused with its line.
  int32_t index = 1;
  for (++i; i < lines.size(); ++i) {
    const std::string where = "文件第" + std::to_string(i + 1) + "行";
    if (CutAt(in, i)) return Refuse(t, tw::CutShortText(std::string()));
    const auto f = Fields(lines[i]);
    if (f.size() != 2) {
      if (f.empty()) return Refuse(t, where + "是空行：补偿表每行应有位置和补偿两个数值，至文件末尾");
      if (lines[i].find('\t') != std::string_view::npos)
        return Refuse(t, where + "的数值以制表符分隔：补偿表的两个数值之间应为空格");
      return Refuse(t, where + "有" + std::to_string(f.size()) + "个数值：补偿表每行应有位置和补偿两个数值");
    }
    CompensationPoint p;
    if (!Number(f[0], p.position)) return Refuse(t, BadNumber(i, f[0]));
    if (!Number(f[1], p.compensation)) return Refuse(t, BadNumber(i, f[1]));
    if (t.rows.size() >= static_cast<size_t>(kTableWords)) return Refuse(t, TooManyText());
    p.index = index++;
    t.rows.push_back(p);
  }
  return {};
}

FileResult CheckBallScrewHalves(CompensationTable& t) {
  const size_t n = t.rows.size();
  if (n % 2 != 0)
    return Refuse(t, "丝杠补偿表应有偶数行（正向、反向各一半），文件有" + std::to_string(n) + "行，可能不完整");
  // Row n/2 + k is the reverse pass at the position of forward row n/2 - 1 - k.
  for (size_t k = 0; k < n / 2; ++k) {
    const CompensationPoint& forward = t.rows[n / 2 - 1 - k];
    const CompensationPoint& reverse = t.rows[n / 2 + k];
    if (forward.position != reverse.position)
      return Refuse(t, "丝杠补偿表的反向数据（第" + std::to_string(n / 2 + 2) + "行起）应与正向数据（第2至" +
                           std::to_string(n / 2 + 1) + "行）位置相同、由高到低排列：文件第" +
                           std::to_string(n / 2 + k + 2) + "行的位置" + numtext::Format("%f", reverse.position) +
                           "与第" + std::to_string(n / 2 - k + 1) + "行的" +
                           numtext::Format("%f", forward.position) + "不同，文件可能不完整");
  }
  return {};
}

static std::string RunDataShort(size_t lines, size_t rows) {
  return "“Run Target Data”段只有" + std::to_string(lines) + "行完整的数据，应有" + std::to_string(rows) +
         "行（每个目标位置一行，每行三个数值），文件不完整";
}

FileResult ReadRtlText(std::string_view text, CompensationTable& t, bool bidirectional) {
  tw::TextLines in;
  if (!SplitLines(text, in)) return Refuse(t, "文件中的行过长");
  const std::vector<std::string_view>& lines = in.lines;
  const std::string cut = tw::CutShortText(std::string());
  const size_t limit = bidirectional ? kTableWords / 2 : kTableWords;
  size_t next = 0;  // next row "Run Target Data" fills
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (StartsWith(line, "Targets")) {
      const size_t first = t.rows.size();
      for (++i; i < lines.size() && !StartsWith(Trim(lines[i]), "Flags"); ++i) {
        if (CutAt(in, i) && !Trim(lines[i]).empty()) return Refuse(t, cut);
        for (std::string_view field : Fields(lines[i])) {
          CompensationPoint p;
          if (!Number(field, p.position)) return Refuse(t, BadNumber(i, field));
          if (t.rows.size() - first >= limit) return Refuse(t, TooManyText());
          t.rows.push_back(p);
        }
      }
      if (bidirectional)
        for (size_t k = t.rows.size(); k > first; --k) t.rows.push_back({0, t.rows[k - 1].position, 0});
      if (t.rows.size() > static_cast<size_t>(kTableWords)) return Refuse(t, TooManyText());
      // The "Flags" line (or the end) closes the section; the loop moves on.
      continue;
    }
    if (StartsWith(line, kCpsHeader)) {
      for (++i; i < lines.size() && next < t.rows.size(); ++i) {
        const auto f = Fields(lines[i]);
        if (f.size() < 3) break;
        if (CutAt(in, i)) return Refuse(t, cut);
        double index = 0, value = 0;
        if (!Number(f[1], index)) return Refuse(t, BadNumber(i, f[1]));
        if (!Number(f[2], value)) return Refuse(t, BadNumber(i, f[2]));
        if (index < std::numeric_limits<int32_t>::min() || index > std::numeric_limits<int32_t>::max())
          return Refuse(t, "文件第" + std::to_string(i + 1) + "行的点号超范围");
        t.rows[next].index = static_cast<int32_t>(index);
        t.rows[next].compensation = value;
        ++next;
      }
      // Every target needs its measured error: a section that ends early
      // (a cut file, a short line) would leave rows of 0.
      if (next < t.rows.size()) return Refuse(t, RunDataShort(next, t.rows.size()));
      return {};
    }
  }
  // Targets without any measured errors: nothing to compensate with.
  if (!t.rows.empty()) return Refuse(t, RunDataShort(0, t.rows.size()));
  return {};
}

FileResult ReadRtyText(std::string_view text, CompensationTable& t) {
  tw::TextLines in;
  if (!SplitLines(text, in)) return Refuse(t, "文件中的行过长");
  const std::vector<std::string_view>& lines = in.lines;
  const std::string cut = tw::CutShortText(std::string());
  long expected = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (StartsWith(line, "Range:")) {
      if (CutAt(in, i)) return Refuse(t, cut);
      const std::string after(line.substr(line.rfind(':') + 1));
      int64_t range = 0;
      if (!numtext::ParseDecimalInteger(after, 0, std::numeric_limits<int32_t>::max(), &range))
        return Refuse(t, BadNumber(i, textutil::Trim(after)));
      if (range > kTableWords) return Refuse(t, TooManyText());
      expected = static_cast<long>(range);
      continue;
    }
    const size_t at = line.find("Position");
    if (at == std::string_view::npos || at == 0) continue;
    int32_t index = 0;
    for (++i; i < lines.size(); ++i) {
      if (static_cast<long>(t.rows.size()) >= expected) break;
      const auto f = Fields(lines[i]);
      if (f.size() < 3) break;
      if (CutAt(in, i)) return Refuse(t, cut);
      CompensationPoint p;
      double arcsec = 0;
      if (!Number(f[0], p.position)) return Refuse(t, BadNumber(i, f[0]));
      if (!Number(f[1], arcsec)) return Refuse(t, BadNumber(i, f[1]));
      p.index = index++;
      p.compensation = arcsec / 3600.0 * M_PI / 180.0 * 1000.0;
      t.rows.push_back(p);
    }
    // The range gives the number of points: a table that ends before it is cut.
    if (!t.rows.empty() && static_cast<long>(t.rows.size()) < expected)
      return Refuse(t, "“Position”数据表只有" + std::to_string(t.rows.size()) + "行完整的数据，应有" +
                           std::to_string(expected) + "行（Range:），文件不完整");
    return {};
  }
  return {};
}

namespace {

bool HasLineStarting(std::string_view text, std::string_view word) {
  for (std::string_view line : tw::SplitTextLines(text).lines)
    if (StartsWith(Trim(line), word)) return true;
  return false;
}

// Why a file that was read gave no rows, by the reader that read it.
std::string NoRowsReason(std::string_view text, char reader) {
  if (Trim(text).empty()) return "文件为空";
  switch (reader) {
    case 'l':
      if (!HasLineStarting(text, "Targets")) return "文件中没有“Targets”段，不是激光测量文件";
      return "“Targets”段中没有目标位置";
    case 'y':
      if (text.find("Position") == std::string_view::npos) return "文件中没有“Position”数据表，不是激光测量文件";
      if (!HasLineStarting(text, "Range:")) return "文件中没有给出点数（Range:）";
      return "“Position”数据表中没有数据行";
    default:
      if (!HasLineStarting(text, kCpsHeader)) return "文件中没有“Run Target Data”段，不是补偿表文件";
      return "“Run Target Data”段中没有数据行（每行需有位置和补偿两个数值）";
  }
}

std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

}  // namespace

FileResult ImportCompensationFile(const std::string& path, CompensationTable& t, AxisKind kind,
                                  ImportFormats formats, size_t maxBytes) {
  t.rows.clear();
  std::string text;
  const tw::TextFileFault fault = tw::ReadTextFileBytes(path, maxBytes, text);
  if (fault == tw::TextFileFault::kTooLarge) return Refuse(t, "文件过大，不是补偿表或激光测量文件");
  if (fault != tw::TextFileFault::kNone) return Refuse(t, tw::TextFileFaultText(fault, path));
  const std::string ext = Extension(path);
  // 'l' laser .rtl/.rta, 'y' laser .rty, 'c' compensation file.
  char reader = 'c';
  if (kind == AxisKind::BallScrew) {
    if (ext == ".rtl") reader = 'l';
  } else if (ext == ".rtl" || (formats.rtaAndRty && ext == ".rta")) {
    reader = 'l';
  } else if (formats.rtaAndRty && ext == ".rty") {
    reader = 'y';
  }
  FileResult r = reader == 'l'   ? ReadRtlText(text, t, kind == AxisKind::BallScrew)
                 : reader == 'y' ? ReadRtyText(text, t)
                                 : ReadCpsText(text, t);
  // A file that gave no rows says why nothing was read.
  if (r && t.rows.empty()) return Refuse(t, NoRowsReason(text, reader));
  // A ball-screw table is its forward run and its reverse run over the same
  // positions: a table cut at a line end would mix the two.
  if (r && reader == 'c' && kind == AxisKind::BallScrew) r = CheckBallScrewHalves(t);
  return r;
}

std::string CpsText(const CompensationTable& t) {
  std::string out = std::string(kCpsHeader) + "\r\n";
  // Every value whole, however wide, with a point for its decimals.
  for (const CompensationPoint& p : t.rows) out += numtext::Format("%f %f\r\n", p.position, p.compensation);
  return out;
}

bool WriteCpsFile(const std::string& path, const CompensationTable& t) {
  return static_cast<bool>(tw::ReplaceFile(path, CpsText(t)));
}

std::string ProposedCpsName(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return name;
}

std::string OpenFileFilter(AxisKind kind, ImportFormats formats) {
  if (kind == AxisKind::Rotary && formats.rtaAndRty) return "(*.rta;*.cps;*.rty) (*.rta *.cps *.rty)";
  return "(*.rtl;*.cps) (*.rtl *.cps)";
}

}  // namespace precision
