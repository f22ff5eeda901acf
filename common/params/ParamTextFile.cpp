#include "ParamTextFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "CInterfaceModbusRtu.h"
#include "CNumberText.h"
#include "CParamTarget.h"
#include "ParamLimits.h"
#include "common/ini/GbkText.h"
#include "common/ini/TextLines.h"

namespace paramfile {

std::string FormatValueText(const CDBPARAMETER& record, int64_t raw) {
  return record.FormatValue(record.RawToValue(raw));
}

namespace {

// The first `width` characters of a UTF-8 text, with "..." when it was longer.
std::string Utf8Prefix(const std::string& s, size_t width) {
  size_t chars = 0, i = 0;
  while (i < s.size() && chars < width) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  if (i >= s.size()) return s;
  return s.substr(0, i) + "...";
}

}  // namespace

bool ParseValueText(const CDBPARAMETER& record, const std::string& text, int64_t& raw) {
  if (record.ShowType == 1) return numtext::ParseInteger(text, &raw);
  double v = 0;
  if (!numtext::ParseDecimal(text, &v)) return false;
  raw = record.ValueToRaw(v);
  return true;
}

bool DriveHeaderLines(CInterfaceModbusRtu* drive, int wordOrder, std::vector<std::string>& lines, std::string* why) {
  // Each version the drive gives is kept; one it does not give is 0.
  uint32_t product = 0, nonstandard = 0;
  const bool productRead = drive != nullptr && drive->ReadRegister16(0x0200, product, 10);
  if (!productRead) product = 0;
  std::string productWhy = !productRead && drive != nullptr ? drive->GetLastErrorText() : std::string();
  const bool nonstandardRead = drive != nullptr && drive->ReadRegister32(0x0202, nonstandard, wordOrder, 10);
  if (!nonstandardRead) nonstandard = 0;
  const bool read = productRead && nonstandardRead;
  if (!read && why != nullptr)
    *why = !productRead ? productWhy : drive->GetLastErrorText();
  lines = {numtext::Format("ProductVersion %d", static_cast<int>(product)),
           numtext::Format("NostandardVersion %d", static_cast<int32_t>(nonstandard)), kRecipeVersionLine};
  return read;
}

std::string HeaderReadFailedText(const std::string& why) {
  std::string text = "未能读取驱动器版本，文件头中的版本记为0。";
  if (!why.empty()) text += "\n" + why;
  return text;
}

std::vector<std::string> ReservedHeaderLines() { return {kReservedLine, kReservedLine, kReservedLine}; }

std::string BuildFileText(const std::string& databaseName, const std::vector<std::string>& headerLines,
                          const std::vector<CDBPARAMETER>& records, bool leaveOutUnlock) {
  std::string text = databaseName + "\r\n";
  for (const std::string& line : headerLines) text += line + "\r\n";
  for (const CDBPARAMETER& r : records) {
    if (leaveOutUnlock && textutil::EqualsNoCase(r.NUM, "P0500")) continue;
    text += r.NUM + " " + FormatValueText(r, r.CurValue) + "\r\n";
  }
  return text;
}

bool WriteFileText(const std::string& path, const std::string& utf8Text) {
  return tw::WriteGbkTextFile(path, utf8Text);
}

std::string BoundedList(const std::vector<std::string>& lines, size_t shown, size_t width) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < shown; ++i) {
    if (i) out += '\n';
    out += Utf8Prefix(lines[i], width);
  }
  if (lines.size() > shown) out += numtext::Format("\n... (%zu)", lines.size());
  return out;
}

bool ReadEntries(const std::string& path, std::vector<Entry>& entries, ReadError* why, std::string* text) {
  entries.clear();
  auto fail = [&](ReadError error, const std::string& message) {
    entries.clear();
    if (why) *why = error;
    if (text) *text = message;
    return false;
  };
  if (why) *why = ReadError::kNone;
  if (text) text->clear();
  std::string bytes;
  const tw::TextFileFault fault = tw::ReadTextFileBytes(path, static_cast<size_t>(kMaxFileBytes), bytes);
  if (fault != tw::TextFileFault::kNone) {
    const ReadError error = fault == tw::TextFileFault::kTooLarge ? ReadError::kTooLarge
                            : fault == tw::TextFileFault::kFolder ? ReadError::kFolder
                            : fault == tw::TextFileFault::kNotText ? ReadError::kNotText
                                                                   : ReadError::kCannotOpen;
    return fail(error, tw::TextFileFaultText(fault, path));
  }
  const std::string utf8 = tw::GbkToUtf8(bytes);
  const tw::TextLines lines = tw::SplitTextLines(utf8);
  // A file ends after its head at the earliest: an empty one, or one that
  // ends in its head, was cut short there.
  if (lines.lines.size() < static_cast<size_t>(kHeaderLines) ||
      (!lines.lastLineEnded && lines.lines.size() == static_cast<size_t>(kHeaderLines)))
    return fail(ReadError::kCutHeader, tw::CutShortText(path));
  // The first line of each code (any letter case): a code given twice is
  // refused whole, naming both lines.
  std::unordered_map<std::string, int> firstLine;
  int line = 0;
  for (std::string_view view : lines.lines) {
    ++line;
    const std::string s(view);
    if (line <= kHeaderLines || s.empty()) continue;
    Entry e;
    e.lineNumber = line;
    e.cut = !lines.lastLineEnded && static_cast<size_t>(line) == lines.lines.size();
    size_t blank = s.find(' ');
    if (blank == std::string::npos) {
      e.code = s;
    } else {
      e.code = s.substr(0, blank);
      size_t v = s.find_first_not_of(' ', blank);
      e.value = v == std::string::npos ? std::string() : s.substr(v);
    }
    if (!e.code.empty() && !e.cut) {
      const auto [at, added] = firstLine.emplace(textutil::ToUpper(e.code), line);
      if (!added)
        return fail(ReadError::kDuplicate,
                    numtext::Format("文件“%s”中参数%s出现两次（第%d行和第%d行），未读取", path.c_str(), e.code.c_str(),
                                    at->second, line));
    }
    entries.push_back(std::move(e));
  }
  return true;
}

bool ReadDatabaseLine(const std::string& path, std::string& name) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > static_cast<uintmax_t>(kMaxFileBytes)) return false;
  std::string text;
  if (!tw::ReadGbkTextFile(path, text)) return false;
  name = text.substr(0, text.find_first_of("\r\n"));
  return true;
}

std::string DefaultFileName(const std::tm& t, const std::string& databasePart) {
  return numtext::Format("%04d%02d%02d%02d%02d%02d[%s]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                         t.tm_min, t.tm_sec, databasePart.c_str());
}

std::string DatabasePartWithoutExtension(const std::string& name) {
  return name.size() <= 4 ? std::string() : name.substr(0, name.size() - 4);
}

std::string DatabasePartFirstEight(const std::string& name) { return name.substr(0, 8); }

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FindCatalogueRecord(CParamTarget& sys, const std::string& code, CDBPARAMETER& out) {
  if (code.empty()) return false;
  if (sys.FindParameter(code, out)) return true;
  const std::string upper = textutil::ToUpper(code);
  return upper != code && sys.FindParameter(upper, out);
}

bool ParseEntryText(CParamTarget& sys, const CDBPARAMETER& record, const std::string& text, int64_t& raw) {
  if (!ParseValueText(record, text, raw)) return false;
  return record.ShowType != 1 || !sys.HexEntriesAreUnsigned32() || (raw >= 0 && raw <= 0xFFFFFFFFll);
}

std::string CheckEntry(CParamTarget& sys, const Entry& e, CDBPARAMETER& rec, int64_t& raw) {
  if (e.cut) return tw::CutLineReason();
  if (!FindCatalogueRecord(sys, e.code, rec)) return "未知参数";
  if (!ParseEntryText(sys, rec, e.value, raw)) return "数值无效";
  paramlimits::ResolveLimits(sys, rec);
  if (raw < rec.Min || raw > rec.Max)
    return "超出设定范围[" + rec.FormatValue(rec.RawToValue(rec.Min)) + ", " + rec.FormatValue(rec.RawToValue(rec.Max)) +
           "]";
  return std::string();
}

std::string RejectedLineText(const Entry& e, const std::string& reason) {
  return numtext::Format("%d: %s %s (%s)", e.lineNumber, e.code.c_str(), e.value.c_str(), reason.c_str());
}

LoadResult LoadRecipe(CParamTarget& sys, const std::string& path) {
  LoadResult result;
  std::vector<Entry> entries;
  if (!ReadEntries(path, entries, &result.error, &result.why)) return result;
  result.opened = true;
  for (const Entry& e : entries) {
    CDBPARAMETER rec;
    int64_t raw = 0;
    const std::string reason = CheckEntry(sys, e, rec, raw);
    if (!reason.empty()) {
      result.rejected.push_back(RejectedLineText(e, reason));
      continue;
    }
    sys.UpdateParameter(rec.NUM, [raw](CDBPARAMETER& p) {
      p.CurValue = raw;
      p.Selected = 1;
      p.ValueValid = 1;
    });
    ++result.applied;
  }
  return result;
}

}  // namespace paramfile
