#include "ScopeWaveFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "CCommaSubStr.h"
#include "CNumberText.h"
#include "FileReplace.h"
#include "GbkText.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"
#include "TextLines.h"

namespace {

std::string SystemError(int err) {
  std::string text = std::strerror(err);
  if (text.size() > 255) text.resize(255);
  return text;
}

// Writes the file whole beside `path`, then puts it in place; a failed
// write leaves a former file of the name as it was.
ScopeResult PublishFile(const std::string& path, const std::string& bytes, ScopeWriteMode mode,
                        const std::string& caption) {
  const tw::ReplaceResult r = tw::ReplaceFile(
      path, bytes, mode == ScopeWriteMode::Replace ? tw::ReplaceMode::kReplace : tw::ReplaceMode::kKeepExisting);
  if (!r) return ScopeResult::Fail(SystemError(r.error), caption);
  return ScopeResult::Ok();
}

std::string StartTimeText(int64_t when, const std::string& format) {
  std::time_t t = static_cast<std::time_t>(when);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[128];
  const size_t n = std::strftime(buf, sizeof buf, format.c_str(), &local);
  return n ? std::string(buf, n) : std::string();
}

std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + FileSafeName(names[i]);
  return out;
}

// Header lines 1 to the row count, in UTF-8.
std::string Header(const ScopeRecordingInfo& info, int version, int kind, bool tabForm, int rows,
                   const std::array<std::string, 4>& names, const ScopeFileTexts& texts) {
  std::string h;
  h += FormatLangText(texts.tag, {version});
  h += FormatLangText(texts.kind, {kind});
  const auto& s = info.setup;
  if (tabForm) {
    h += FormatLangText(texts.setupTab, {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]});
  } else {
    h += FormatLangText("采样参数,\t%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n",
                        {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], info.firstSample});
  }
  h += FormatLangText(texts.period, TextArgs{TextArg(info.samplePeriodMs)});
  h += FormatLangText(texts.basePeriod, TextArgs{TextArg(info.basePeriodMs)});
  h += FormatLangText(texts.start, TextArgs{TextArg(StartTimeText(info.startTime, texts.timeFormat))});
  h += FormatLangText(texts.paramCount, {static_cast<int>(info.params.size())});
  for (const auto& p : info.params) {
    h += FormatLangText("%s,\t%s,\t%d\r\n", TextArgs{TextArg(FileSafeName(p.code)), TextArg(FileSafeName(p.name)),
                                                   TextArg(static_cast<long long>(static_cast<int32_t>(p.value)))});
  }
  h += FormatLangText(texts.rowCount, {rows});
  if (version == 2) {
    const CBitChannelSel* sels[2] = {&info.di, &info.dout};
    const char* labels[2] = {"DI", "DO"};
    for (int k = 0; k < 2; ++k) {
      const CBitChannelSel& sel = *sels[k];
      const int bits = sel.bitset & 0xFFFF;
      h += std::string(labels[k]) + "Bitset,\t" + std::to_string(bits) + "\r\n";
      h += std::string(labels[k]) + "BitChannelCount,\t" + std::to_string(__builtin_popcount(bits)) + "\r\n";
      h += std::string(labels[k]) + "BitChannelName,\t" + Names(sel.names) + "\r\n";
    }
  }
  // The readers skip the heading line: its names are written as they stand.
  h += FormatLangText(texts.heading, TextArgs{TextArg(LineSafeName(names[0])), TextArg(LineSafeName(names[1])),
                                              TextArg(LineSafeName(names[2])), TextArg(LineSafeName(names[3]))});
  return h;
}

std::string CommaRows(const ScopeLiveChannels& live, int rows) {
  std::string out;
  out.reserve(static_cast<size_t>(rows) * 48);
  char buf[160];
  for (int i = 0; i < rows; ++i) {
    double v[4];
    for (int c = 0; c < 4; ++c) {
      const CChannel& ch = live.ch[static_cast<size_t>(c)];
      v[c] = ch.m_count >= 1 ? ch.m_samples[static_cast<size_t>(i)] : 0.0;
    }
    const int di = live.di.m_count >= 1 ? live.di.m_samples[static_cast<size_t>(i)] : 0;
    const int dout = live.dout.m_count >= 1 ? live.dout.m_samples[static_cast<size_t>(i)] : 0;
    const int n = std::snprintf(buf, sizeof buf, "%.3f,%.3f,%.3f,%.3f,%d,%d\r\n", v[0], v[1], v[2], v[3], di, dout);
    out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
  }
  return out;
}

// Sequential access to the lines; past the end, lines are empty. Line
// numbers count from 1, as an editor shows them.
class LineReader {
 public:
  explicit LineReader(const std::string& bytes) {
    tw::TextLines split = tw::SplitTextLines(bytes);
    m_lines = std::move(split.lines);
    m_lastLineEnded = split.lastLineEnded;
  }
  // False when the last line has no line end: the file may be cut short,
  // inside its last value too.
  bool LastLineEnded() const { return m_lastLineEnded; }
  std::string Next() { return m_next < m_lines.size() ? std::string(m_lines[m_next++]) : std::string(); }
  std::string_view NextView() { return m_next < m_lines.size() ? m_lines[m_next++] : std::string_view(); }
  static std::string Field(const std::string& line, int n) { return CCommaSubStr(line).GetSubStr(n); }
  // The number of the line the last Next gave.
  int LineNumber() const { return static_cast<int>(m_next); }
  bool AtEnd() const { return m_next >= m_lines.size(); }
  // True when only empty lines are left.
  bool OnlyBlankLeft() const {
    for (size_t i = m_next; i < m_lines.size(); ++i)
      if (!m_lines[i].empty()) return false;
    return true;
  }

 private:
  std::vector<std::string_view> m_lines;
  size_t m_next = 0;
  bool m_lastLineEnded = true;
};

// Field 1 of a period line without its two-character unit; false when what
// is left is not wholly a number.
bool PeriodValue(const std::string& line, double& value) {
  std::string f = LineReader::Field(line, 1);
  // The unit is two characters of the file's text: two ASCII letters or one
  // double-byte character.
  std::string u = tw::GbkToUtf8(f);
  for (int k = 0; k < 2 && !u.empty(); ++k) {
    size_t i = u.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(u[i]) & 0xC0) == 0x80) --i;
    const bool wide = static_cast<unsigned char>(u[i]) >= 0x80;
    u.resize(i);
    if (wide) break;
  }
  return numtext::ParseDecimal(u, &value);
}

// The six fields of a sample row, each trimmed; false when the row has
// another number of fields.
bool RowFields(std::string_view row, std::string_view fields[6]) {
  size_t start = 0;
  for (int f = 0; f < 6; ++f) {
    if (start > row.size()) return false;
    size_t end = row.find(',', start);
    if (end == std::string_view::npos) end = row.size();
    size_t a = start, b = end;
    while (a < b && (row[a] == ' ' || row[a] == '\t')) ++a;
    while (b > a && (row[b - 1] == ' ' || row[b - 1] == '\t')) --b;
    fields[f] = row.substr(a, b - a);
    start = end + 1;
  }
  return start == row.size() + 1;
}

// A sample row: four channel values and the DI and DO words, each wholly a
// number of its kind; false for anything else.
bool SampleRow(std::string_view row, double values[4], int32_t words[2]) {
  std::string_view fields[6];
  if (!RowFields(row, fields)) return false;
  for (int c = 0; c < 4; ++c)
    if (!numtext::ParseDecimal(std::string(fields[c]), &values[c])) return false;
  for (int w = 0; w < 2; ++w) {
    int64_t v = 0;
    if (!numtext::ParseDecimalInteger(std::string(fields[4 + w]), INT32_MIN, INT32_MAX, &v)) return false;
    words[w] = static_cast<int32_t>(v);
  }
  return true;
}

// The reading of a header line's numbers, with the line's number and text
// for the message of a refusal.
class HeaderNumbers {
 public:
  HeaderNumbers(const LineReader& in, const ScopeFileTexts& texts, const std::string& caption)
      : m_in(in), m_texts(texts), m_caption(caption) {}
  // Field n of line as an integer within [low, high].
  bool Integer(const std::string& line, int n, int64_t low, int64_t high, int64_t& value) {
    const std::string f = LineReader::Field(line, n);
    if (numtext::ParseDecimalInteger(f, low, high, &value)) return true;
    return Refuse(f);
  }
  // A count in field n of line within [low, high]: a whole number above high
  // is named as more than the file can hold, not as no number.
  bool Count(const std::string& line, int n, int64_t low, int64_t high, int64_t& value) {
    const std::string f = LineReader::Field(line, n);
    int64_t any = 0;
    if (numtext::ParseDecimalInteger(f, INT64_MIN, INT64_MAX, &any) && any > high) {
      m_failure = ScopeResult::Fail(FormatLangText(m_texts.tooMany, TextArgs{TextArg(static_cast<long long>(m_in.LineNumber())),
                                                                              TextArg(tw::GbkToUtf8(f)),
                                                                              TextArg(static_cast<long long>(high))}),
                                    m_caption);
      return false;
    }
    return Integer(line, n, low, high, value);
  }
  bool Refuse(const std::string& field) {
    std::string shown = tw::GbkToUtf8(field);
    if (shown.size() > 40) shown = shown.substr(0, 40) + "…";
    m_failure = ScopeResult::Fail(
        FormatLangText(m_texts.badValue, TextArgs{TextArg(static_cast<long long>(m_in.LineNumber())), TextArg(shown)}),
        m_caption);
    return false;
  }
  const ScopeResult& Failure() const { return m_failure; }

 private:
  const LineReader& m_in;
  const ScopeFileTexts& m_texts;
  const std::string& m_caption;
  ScopeResult m_failure;
};

// Reads the rows sample rows that follow; `take` gets each good one. A row
// that is not a sample row, a file that ends before its rows, and lines
// other than empty ones after them refuse the file, naming the lines.
ScopeResult ReadSampleRows(LineReader& in, long rows, const ScopeFileTexts& texts, const std::string& caption,
                           const std::function<void(const double*, const int32_t*)>& take) {
  constexpr int kListed = 10;
  std::string listed;
  int bad = 0;
  double values[4];
  int32_t words[2];
  for (long r = 0; r < rows; ++r) {
    if (in.AtEnd())
      return ScopeResult::Fail(FormatLangText(texts.cutShort, TextArgs{TextArg(static_cast<long long>(rows)),
                                                                        TextArg(static_cast<long long>(r))}),
                               caption);
    if (SampleRow(in.NextView(), values, words)) {
      if (bad == 0) take(values, words);
      continue;
    }
    if (++bad <= kListed) listed += (bad > 1 ? ", " : "") + std::to_string(in.LineNumber());
  }
  if (bad > 0) {
    if (bad > kListed) listed += " … (" + std::to_string(bad) + ")";
    return ScopeResult::Fail(FormatLangText(texts.badRows, TextArgs{TextArg(listed)}), caption);
  }
  if (!in.OnlyBlankLeft())
    return ScopeResult::Fail(FormatLangText(texts.extraLines, TextArgs{TextArg(static_cast<long long>(rows))}), caption);
  return ScopeResult::Ok();
}

bool SameText(const std::string& gbkField, const std::string& utf8Text) { return tw::GbkToUtf8(gbkField) == utf8Text; }

// Version 2 files hold the six DI/DO bit lines after the row count.
bool HasBitLines(const std::string& version) { return strcasecmp(version.c_str(), "2") == 0; }

// A form that takes only its own version refuses any other version text.
bool OwnVersion(const ScopeFileForm& form, const std::string& version) {
  return !form.ownVersionOnly || version == std::to_string(form.version);
}

bool ParseStartTime(const std::string& field, int64_t& out) {
  if (field.size() != 22) return false;
  bool whole = true;
  auto num = [&](size_t pos, size_t len) {
    int64_t v = 0;
    if (!numtext::ParseDecimalInteger(field.substr(pos, len), 0, 9999, &v)) whole = false;
    return static_cast<int>(v);
  };
  std::tm tm{};
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(6, 2) - 1;
  tm.tm_mday = num(10, 2);
  tm.tm_hour = num(14, 2);
  tm.tm_min = num(17, 2);
  tm.tm_sec = num(20, 2);
  tm.tm_isdst = -1;
  if (!whole || tm.tm_year < 0 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 ||
      tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
    return false;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  out = static_cast<int64_t>(t);
  return true;
}

}  // namespace

std::string FileSafeName(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char c : LineSafeName(name)) {
    if (c == ',') out += "\xEF\xBC\x8C";  // full-width comma
    else out += c;
  }
  return out;
}

std::string LineSafeName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::array<int, 4> ScopeRecordingInfo::Codes() const {
  return {setup[2] / 256, setup[2] % 256, setup[3] / 256, setup[3] % 256};
}

ScopeFileTexts ScopeFileTexts::FromLanguage() {
  auto k = [](int n) { return GetLangString("IDS_NewScopeView_" + std::to_string(n)); };
  ScopeFileTexts t;
  t.tag = k(80), t.kind = k(81), t.setupTab = k(82), t.period = k(83), t.basePeriod = k(84), t.start = k(85);
  t.timeFormat = k(86), t.paramCount = k(87), t.rowCount = k(88), t.heading = k(89), t.writeError = k(90);
  t.readTag = k(91), t.wrongTag = k(92), t.readError = k(93), t.compareTag = k(99), t.wrongCompareTag = k(100);
  t.setupMismatch = k(101), t.periodMismatch = k(102), t.baseMismatch = k(103);
  for (int i = 0; i < 4; ++i) t.compareName[static_cast<size_t>(i)] = k(104 + i);
  t.compareError = k(108);
  t.badValue = k(160), t.cutShort = k(161), t.extraLines = k(162), t.badRows = k(163), t.badTime = k(164);
  t.tooMany = k(165);
  return t;
}

ScopeResult WriteScopeCsv(const std::string& path, const ScopeRecordingInfo& info, const ScopeLiveChannels& live,
                          const std::array<std::string, 4>& names, int captureKind, const ScopeFileTexts& texts,
                          ScopeWriteMode mode, const ScopeFileForm& form) {
  const int rows = live.Length();
  std::string bytes = tw::Utf8ToGbk(Header(info, form.version, captureKind, false, rows, names, texts));
  bytes += CommaRows(live, rows);
  return PublishFile(path, bytes, mode, texts.writeError);
}

ScopeResult WriteScopeCsvTab(const std::string& path, const ScopeRecordingInfo& info,
                             const std::array<std::string, 4>& names, const std::array<std::vector<double>, 4>& values,
                             const std::vector<int32_t>& di, const std::vector<int32_t>& dout,
                             const ScopeFileTexts& texts, ScopeWriteMode mode) {
  // The longest series sets the row count: channel 1 may be off.
  size_t longest = std::max(di.size(), dout.size());
  for (const auto& v : values) longest = std::max(longest, v.size());
  const int rows = static_cast<int>(longest);
  std::string bytes = tw::Utf8ToGbk(Header(info, 1, 1, true, rows, names, texts));
  char buf[200];
  auto at = [](const std::vector<double>& v, int i) { return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0.0; };
  auto atw = [](const std::vector<int32_t>& v, int i) { return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0; };
  for (int i = 0; i < rows; ++i) {
    const int n = std::snprintf(buf, sizeof buf, "%.3f,\t%.3f,\t%.3f,\t%.3f,\t%d,\t%d\r\n", at(values[0], i),
                                at(values[1], i), at(values[2], i), at(values[3], i), atw(di, i), atw(dout, i));
    bytes.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
  }
  return PublishFile(path, bytes, mode, texts.writeError);
}

ScopeResult WriteScopeCsvNewFile(const std::string& folder, int64_t when, const ScopeRecordingInfo& info,
                                 const ScopeLiveChannels& live, const std::array<std::string, 4>& names,
                                 const ScopeFileTexts& texts, std::string* writtenPath, const ScopeFileForm& form) {
  const std::string base = folder + (folder.empty() || folder.back() == '/' ? "" : "/") +
                           StartTimeText(when, "%Y_%m%d_%H-%M-%S");
  ScopeResult r;
  for (int k = 1; k < 1000; ++k) {
    const std::string path = base + (k == 1 ? "" : "_" + std::to_string(k)) + ".csv";
    r = WriteScopeCsv(path, info, live, names, 0, texts, ScopeWriteMode::KeepExisting, form);
    if (r.ok) {
      if (writtenPath) *writtenPath = path;
      return r;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return r;  // a failure other than a taken name
  }
  return r;
}

ScopeResult ReadScopeCsv(const std::string& path, const ScopeFileTexts& texts, ScopeLoadedFile& out,
                         const ScopeFileForm& form) {
  std::string bytes;
  if (!tw::ReadFileBytes(path, bytes)) return ScopeResult::Fail(SystemError(errno ? errno : ENOENT), texts.readError);
  LineReader in(bytes);
  if (!in.LastLineEnded()) return ScopeResult::Fail(tw::CutShortText(path), texts.readError);
  HeaderNumbers num(in, texts, texts.readError);
  ScopeLoadedFile f;
  const std::string line1 = in.Next();
  f.version = LineReader::Field(line1, 1);
  if (!SameText(LineReader::Field(line1, 0), texts.readTag) || !OwnVersion(form, f.version))
    return ScopeResult::Fail(texts.wrongTag);
  f.bitLines = HasBitLines(f.version);
  in.Next();  // capture kind
  const std::string line3 = in.Next();
  int64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (!num.Integer(line3, i + 1, INT32_MIN, INT32_MAX, v)) return num.Failure();
    f.info.setup[static_cast<size_t>(i)] = static_cast<int32_t>(v);
  }
  // The tab writer's line has no first sample.
  if (!LineReader::Field(line3, 11).empty()) {
    if (!num.Integer(line3, 11, 0, kChannelCapacity, v)) return num.Failure();
    f.info.firstSample = static_cast<int>(v);
  }
  for (double* period : {&f.info.samplePeriodMs, &f.info.basePeriodMs}) {
    const std::string line = in.Next();
    if (!PeriodValue(line, *period) || !(*period > 0)) return (num.Refuse(LineReader::Field(line, 1)), num.Failure());
  }
  f.intervalMultiplier = static_cast<int>(f.info.samplePeriodMs / f.info.basePeriodMs);
  if (!ParseStartTime(LineReader::Field(in.Next(), 1), f.info.startTime))
    return ScopeResult::Fail(FormatLangText(texts.badTime, {in.LineNumber()}), texts.readError);
  int64_t params = 0;
  if (!num.Integer(in.Next(), 1, 0, 100000, params)) return num.Failure();
  for (int64_t i = 0; i < params; ++i) {
    const std::string line = in.Next();
    ScopeParamValue p;
    p.code = tw::GbkToUtf8(LineReader::Field(line, 0));
    p.name = tw::GbkToUtf8(LineReader::Field(line, 1));
    if (!num.Integer(line, 2, INT32_MIN, INT32_MAX, v)) return num.Failure();
    p.value = static_cast<int32_t>(v);
    f.info.params.push_back(std::move(p));
  }
  int64_t rows = 0;
  if (!num.Count(in.Next(), 1, 1, kChannelCapacity, rows)) return num.Failure();
  f.rows = static_cast<int>(rows);
  if (f.bitLines) {
    CBitChannelSel* sels[2] = {&f.info.di, &f.info.dout};
    for (CBitChannelSel* sel : sels) {
      if (!num.Integer(in.Next(), 1, 0, 0xFFFF, v)) return num.Failure();
      sel->bitset = static_cast<int>(v);
      int64_t count = 0;
      if (!num.Integer(in.Next(), 1, 0, 16, count)) return num.Failure();
      const std::string names = in.Next();
      for (int64_t c = 0; c < count; ++c) sel->names.push_back(tw::GbkToUtf8(LineReader::Field(names, static_cast<int>(c) + 1)));
    }
  }
  in.Next();  // headings

  const std::array<int, 4> codes = f.info.Codes();
  ScopeLiveChannels& live = f.live;
  const ScopeResult taken = ReadSampleRows(in, static_cast<long>(rows), texts, texts.readError,
                                           [&](const double* values, const int32_t* words) {
    auto put = [](CChannel& ch, double x) { ch.m_samples[static_cast<size_t>(ch.m_count++)] = x; };
    if (codes[0] >= 1) put(live.ch[0], values[0]);
    if (codes[1] >= 1) put(live.ch[1], values[1]);
    if (codes[2] >= 128) put(live.ch[2], values[2]);
    else if (codes[2] >= 1) live.di.m_samples[static_cast<size_t>(live.di.m_count++)] = words[0];
    if (codes[3] >= 128) put(live.ch[3], values[3]);
    else if (codes[3] >= 1) live.dout.m_samples[static_cast<size_t>(live.dout.m_count++)] = words[1];
  });
  if (!taken.ok) return taken;
  // The bit channels show the file's bits; colours from the program-wide
  // selection once one is set up.
  for (int k = 0; k < 2; ++k) {
    const bool isDi = k == 0;
    const CBitChannelSel& sel = isDi ? f.info.di : f.info.dout;
    AdoptFileBitSelection(isDi, sel);
    int bits;
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    GetBitChannelSelection(isDi, bits, names, colours);
    (isDi ? live.di : live.dout).SetBitSelection(sel.bitset, sel.names, colours);
  }
  for (int c = 0; c < 4; ++c) {
    CChannel& ch = live.ch[static_cast<size_t>(c)];
    ch.m_colour = kChannelColours[static_cast<size_t>(c)];
    if (ch.m_count > 0) ch.AutoRange();
  }
  out = std::move(f);
  return ScopeResult::Ok();
}

ScopeResult ReadCompareCsv(const std::string& path, const ScopeFileTexts& texts, const ScopeRecordingInfo& current,
                           const std::function<std::string(int)>& nameByCode, std::array<CChannel, 4>& compare,
                           const ScopeFileForm& form) {
  std::string bytes;
  if (!tw::ReadFileBytes(path, bytes)) return ScopeResult::Fail(SystemError(errno ? errno : ENOENT), texts.compareError);
  LineReader in(bytes);
  if (!in.LastLineEnded()) return ScopeResult::Fail(tw::CutShortText(path), texts.compareError);
  HeaderNumbers num(in, texts, texts.compareError);
  const std::string line1 = in.Next();
  const std::string version = LineReader::Field(line1, 1);
  if (!SameText(LineReader::Field(line1, 0), texts.compareTag) || !OwnVersion(form, version))
    return ScopeResult::Fail(texts.wrongCompareTag);
  in.Next();
  const std::string line3 = in.Next();
  int64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (!num.Integer(line3, i + 1, INT32_MIN, INT32_MAX, v)) return num.Failure();
    if (v != current.setup[static_cast<size_t>(i)]) return ScopeResult::Fail(texts.setupMismatch);
  }
  double period = 0;
  std::string line = in.Next();
  if (!PeriodValue(line, period)) return (num.Refuse(LineReader::Field(line, 1)), num.Failure());
  if (std::fabs(period - current.samplePeriodMs) > 0.001) return ScopeResult::Fail(texts.periodMismatch);
  line = in.Next();
  if (!PeriodValue(line, period)) return (num.Refuse(LineReader::Field(line, 1)), num.Failure());
  if (std::fabs(period - current.basePeriodMs) > 0.001) return ScopeResult::Fail(texts.baseMismatch);
  in.Next();
  int64_t params = 0;
  if (!num.Integer(in.Next(), 1, 0, 100000, params)) return num.Failure();
  for (int64_t i = 0; i < params; ++i) in.Next();
  int64_t rows = 0;
  if (!num.Count(in.Next(), 1, 1, kChannelCapacity, rows)) return num.Failure();
  if (HasBitLines(version))
    for (int i = 0; i < 6; ++i) in.Next();
  in.Next();
  const std::array<int, 4> codes = current.Codes();
  std::array<CChannel, 4> loaded;
  const ScopeResult taken = ReadSampleRows(in, static_cast<long>(rows), texts, texts.compareError,
                                           [&](const double* values, const int32_t*) {
    for (int c = 0; c < 4; ++c) {
      const bool take = c < 2 ? codes[static_cast<size_t>(c)] >= 1 : codes[static_cast<size_t>(c)] >= 128;
      CChannel& ch = loaded[static_cast<size_t>(c)];
      if (take) ch.m_samples[static_cast<size_t>(ch.m_count++)] = values[c];
    }
  });
  if (!taken.ok) return taken;
  for (int c = 0; c < 4; ++c) {
    CChannel& ch = loaded[static_cast<size_t>(c)];
    if (ch.m_count == 0) continue;
    ch.m_name = texts.compareName[static_cast<size_t>(c)] + (nameByCode ? nameByCode(codes[static_cast<size_t>(c)]) : "NULL");
    ch.m_colour = 0;
    ch.AutoRange();
  }
  compare = std::move(loaded);
  return ScopeResult::Ok();
}

namespace {
std::mutex g_selLock;
CBitChannelSel g_diSel, g_doSel;
}  // namespace

void AdoptFileBitSelection(bool isDi, const CBitChannelSel& fromFile) {
  std::lock_guard<std::mutex> guard(g_selLock);
  CBitChannelSel& sel = isDi ? g_diSel : g_doSel;
  if (!sel.names.empty() || fromFile.names.empty()) return;
  sel.bitset = fromFile.bitset & 0xFFFF;
  sel.names = fromFile.names;
  sel.colours.clear();
  const auto& table = isDi ? kDiBitColours : kDoBitColours;
  for (int bit = 0; bit < 16; ++bit)
    if (sel.bitset & (1 << bit)) sel.colours.push_back(table[static_cast<size_t>(bit)]);
}

void GetBitChannelSelection(bool isDi, int& bitset, std::vector<std::string>& names, std::vector<uint32_t>& colours) {
  std::lock_guard<std::mutex> guard(g_selLock);
  const CBitChannelSel& sel = isDi ? g_diSel : g_doSel;
  bitset = sel.bitset;
  names = sel.names;
  colours = sel.colours;
}

void ResetBitChannelSelections() {
  std::lock_guard<std::mutex> guard(g_selLock);
  g_diSel = CBitChannelSel{};
  g_doSel = CBitChannelSel{};
}
