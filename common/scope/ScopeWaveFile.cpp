#include "ScopeWaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "CCommaSubStr.h"
#include "GbkText.h"
#include "LanguageTexts.h"
#include "ScopeTexts.h"

namespace {

std::string SystemError(int err) {
  std::string text = std::strerror(err);
  if (text.size() > 255) text.resize(255);
  return text;
}

// Writes the bytes to a temporary file beside `path`, then puts it in place.
ScopeResult PublishFile(const std::string& path, const std::string& bytes, ScopeWriteMode mode,
                        const std::string& caption) {
  static std::atomic<unsigned> serial{0};
  const std::string temp = path + ".part" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ScopeResult::Fail(SystemError(errno), caption);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return ScopeResult::Fail(SystemError(err), caption);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return ScopeResult::Fail(SystemError(err), caption);
  }
  int rc;
  if (mode == ScopeWriteMode::Replace) {
    rc = ::rename(temp.c_str(), path.c_str());
  } else {
    // link() refuses an existing name, so nothing already there is replaced.
    rc = ::link(temp.c_str(), path.c_str());
    if (rc == 0) ::unlink(temp.c_str());
  }
  if (rc != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return ScopeResult::Fail(SystemError(err), caption);
  }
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

// Lines of a file, without their line ends.
std::vector<std::string_view> SplitLines(const std::string& bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines.emplace_back(bytes.data() + start, stop - start);
    start = end + 1;
  }
  return lines;
}

// Sequential access to the lines; past the end, lines are empty.
class LineReader {
 public:
  explicit LineReader(const std::string& bytes) : m_lines(SplitLines(bytes)) {}
  std::string Next() { return m_next < m_lines.size() ? std::string(m_lines[m_next++]) : std::string(); }
  std::string_view NextView() { return m_next < m_lines.size() ? m_lines[m_next++] : std::string_view(); }
  static std::string Field(const std::string& line, int n) { return CCommaSubStr(line).GetSubStr(n); }

 private:
  std::vector<std::string_view> m_lines;
  size_t m_next = 0;
};

// Field 1 of a period line without its two-character unit.
double PeriodValue(const std::string& line) {
  std::string f = LineReader::Field(line, 1);
  // The unit is two characters of the file's text: two ASCII letters or one
  // double-byte character.
  std::string u = tw::GbkToUtf8(f);
  size_t cut = 0;
  for (int k = 0; k < 2 && !u.empty(); ++k) {
    size_t i = u.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(u[i]) & 0xC0) == 0x80) --i;
    const bool wide = static_cast<unsigned char>(u[i]) >= 0x80;
    u.resize(i);
    ++cut;
    if (wide) break;
  }
  return std::atof(u.c_str());
}

// Fields of a row: at most 6, each trimmed.
void RowFields(std::string_view row, std::string_view fields[6]) {
  size_t start = 0;
  for (int f = 0; f < 6; ++f) {
    if (start > row.size()) {
      fields[f] = {};
      continue;
    }
    size_t end = row.find(',', start);
    if (end == std::string_view::npos) end = row.size();
    size_t a = start, b = end;
    while (a < b && (row[a] == ' ' || row[a] == '\t')) ++a;
    while (b > a && (row[b - 1] == ' ' || row[b - 1] == '\t')) --b;
    fields[f] = row.substr(a, b - a);
    start = end + 1;
  }
}

// A field as a NUL-terminated text for the C conversions (atof / atol).
struct FieldText {
  explicit FieldText(std::string_view f) {
    const size_t n = std::min(f.size(), sizeof buf - 1);
    if (n) std::memcpy(buf, f.data(), n);
    buf[n] = 0;
  }
  char buf[64];
};

double ToDouble(std::string_view f) { return std::atof(FieldText(f).buf); }
long ToLong(std::string_view f) { return std::atol(FieldText(f).buf); }

bool SameText(const std::string& gbkField, const std::string& utf8Text) { return tw::GbkToUtf8(gbkField) == utf8Text; }

bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool ParseStartTime(const std::string& field, int64_t& out) {
  if (field.size() != 22) return false;
  auto num = [&](size_t pos, size_t len) { return std::atoi(field.substr(pos, len).c_str()); };
  std::tm tm{};
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(6, 2) - 1;
  tm.tm_mday = num(10, 2);
  tm.tm_hour = num(14, 2);
  tm.tm_min = num(17, 2);
  tm.tm_sec = num(20, 2);
  tm.tm_isdst = -1;
  if (tm.tm_year < 0 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 59)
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
  return t;
}

ScopeResult WriteScopeCsv(const std::string& path, const ScopeRecordingInfo& info, const ScopeLiveChannels& live,
                          const std::array<std::string, 4>& names, int captureKind, const ScopeFileTexts& texts,
                          ScopeWriteMode mode) {
  const int rows = live.Length();
  std::string bytes = tw::Utf8ToGbk(Header(info, 2, captureKind, false, rows, names, texts));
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
                                 const ScopeFileTexts& texts, std::string* writtenPath) {
  const std::string base = folder + (folder.empty() || folder.back() == '/' ? "" : "/") +
                           StartTimeText(when, "%Y_%m%d_%H-%M-%S");
  ScopeResult r;
  for (int k = 1; k < 1000; ++k) {
    const std::string path = base + (k == 1 ? "" : "_" + std::to_string(k)) + ".csv";
    r = WriteScopeCsv(path, info, live, names, 0, texts, ScopeWriteMode::KeepExisting);
    if (r.ok) {
      if (writtenPath) *writtenPath = path;
      return r;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return r;  // a failure other than a taken name
  }
  return r;
}

ScopeResult ReadScopeCsv(const std::string& path, const ScopeFileTexts& texts, ScopeLoadedFile& out) {
  std::string bytes;
  if (!tw::ReadFileBytes(path, bytes)) return ScopeResult::Fail(SystemError(errno ? errno : ENOENT), texts.readError);
  LineReader in(bytes);
  ScopeLoadedFile f;
  const std::string line1 = in.Next();
  if (!SameText(LineReader::Field(line1, 0), texts.readTag)) return ScopeResult::Fail(texts.wrongTag);
  f.version = LineReader::Field(line1, 1);
  in.Next();  // capture kind
  const std::string line3 = in.Next();
  for (int i = 0; i < 10; ++i) f.info.setup[static_cast<size_t>(i)] = static_cast<int32_t>(std::atol(LineReader::Field(line3, i + 1).c_str()));
  f.info.firstSample = std::atoi(LineReader::Field(line3, 11).c_str());
  f.info.samplePeriodMs = PeriodValue(in.Next());
  f.info.basePeriodMs = PeriodValue(in.Next());
  if (!(f.info.samplePeriodMs > 0) || !(f.info.basePeriodMs > 0) || !std::isfinite(f.info.samplePeriodMs) ||
      !std::isfinite(f.info.basePeriodMs))
    return ScopeResult::Fail("The sampling periods of the file are not valid.", texts.readError);
  f.intervalMultiplier = static_cast<int>(f.info.samplePeriodMs / f.info.basePeriodMs);
  if (!ParseStartTime(LineReader::Field(in.Next(), 1), f.info.startTime))
    return ScopeResult::Fail("The start time of the file is not valid.", texts.readError);
  const long params = std::atol(LineReader::Field(in.Next(), 1).c_str());
  if (params < 0 || params > 100000) return ScopeResult::Fail("The parameter count of the file is not valid.", texts.readError);
  for (long i = 0; i < params; ++i) {
    const std::string line = in.Next();
    ScopeParamValue p;
    p.code = tw::GbkToUtf8(LineReader::Field(line, 0));
    p.name = tw::GbkToUtf8(LineReader::Field(line, 1));
    p.value = static_cast<int32_t>(std::atol(LineReader::Field(line, 2).c_str()));
    f.info.params.push_back(std::move(p));
  }
  const long rows = std::atol(LineReader::Field(in.Next(), 1).c_str());
  if (rows < 1 || rows > kChannelCapacity) return ScopeResult::Fail("The row count of the file is not valid.", texts.readError);
  f.rows = static_cast<int>(rows);
  if (IEquals(f.version, "2")) {
    CBitChannelSel* sels[2] = {&f.info.di, &f.info.dout};
    for (CBitChannelSel* sel : sels) {
      sel->bitset = static_cast<int>(std::atol(LineReader::Field(in.Next(), 1).c_str()) & 0xFFFF);
      const long count = std::atol(LineReader::Field(in.Next(), 1).c_str());
      if (count < 0 || count > 16) return ScopeResult::Fail("The bit channel count of the file is not valid.", texts.readError);
      const std::string names = in.Next();
      for (long c = 0; c < count; ++c) sel->names.push_back(tw::GbkToUtf8(LineReader::Field(names, static_cast<int>(c) + 1)));
    }
  }
  in.Next();  // headings

  const std::array<int, 4> codes = f.info.Codes();
  std::string_view fields[6];
  ScopeLiveChannels& live = f.live;
  for (long r = 0; r < rows; ++r) {
    RowFields(in.NextView(), fields);
    auto put = [](CChannel& ch, double v) { ch.m_samples[static_cast<size_t>(ch.m_count++)] = v; };
    if (codes[0] >= 1) put(live.ch[0], ToDouble(fields[0]));
    if (codes[1] >= 1) put(live.ch[1], ToDouble(fields[1]));
    if (codes[2] >= 128) put(live.ch[2], ToDouble(fields[2]));
    else if (codes[2] >= 1) live.di.m_samples[static_cast<size_t>(live.di.m_count++)] = static_cast<int32_t>(ToLong(fields[4]));
    if (codes[3] >= 128) put(live.ch[3], ToDouble(fields[3]));
    else if (codes[3] >= 1) live.dout.m_samples[static_cast<size_t>(live.dout.m_count++)] = static_cast<int32_t>(ToLong(fields[5]));
  }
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
                           const std::function<std::string(int)>& nameByCode, std::array<CChannel, 4>& compare) {
  std::string bytes;
  if (!tw::ReadFileBytes(path, bytes)) return ScopeResult::Fail(SystemError(errno ? errno : ENOENT), texts.compareError);
  LineReader in(bytes);
  const std::string line1 = in.Next();
  if (!SameText(LineReader::Field(line1, 0), texts.compareTag)) return ScopeResult::Fail(texts.wrongCompareTag);
  const std::string version = LineReader::Field(line1, 1);
  in.Next();
  const std::string line3 = in.Next();
  for (int i = 0; i < 10; ++i)
    if (std::atol(LineReader::Field(line3, i + 1).c_str()) != current.setup[static_cast<size_t>(i)])
      return ScopeResult::Fail(texts.setupMismatch);
  if (std::fabs(PeriodValue(in.Next()) - current.samplePeriodMs) > 0.001) return ScopeResult::Fail(texts.periodMismatch);
  if (std::fabs(PeriodValue(in.Next()) - current.basePeriodMs) > 0.001) return ScopeResult::Fail(texts.baseMismatch);
  in.Next();
  const long params = std::atol(LineReader::Field(in.Next(), 1).c_str());
  if (params < 0 || params > 100000) return ScopeResult::Fail("The parameter count of the file is not valid.", texts.compareError);
  for (long i = 0; i < params; ++i) in.Next();
  const long rows = std::atol(LineReader::Field(in.Next(), 1).c_str());
  if (rows < 1 || rows > kChannelCapacity) return ScopeResult::Fail("The row count of the file is not valid.", texts.compareError);
  if (IEquals(version, "2"))
    for (int i = 0; i < 6; ++i) in.Next();
  in.Next();
  const std::array<int, 4> codes = current.Codes();
  std::array<CChannel, 4> loaded;
  std::string_view fields[6];
  for (long r = 0; r < rows; ++r) {
    RowFields(in.NextView(), fields);
    for (int c = 0; c < 4; ++c) {
      const bool take = c < 2 ? codes[static_cast<size_t>(c)] >= 1 : codes[static_cast<size_t>(c)] >= 128;
      if (take) loaded[static_cast<size_t>(c)].m_samples[static_cast<size_t>(loaded[static_cast<size_t>(c)].m_count++)] = ToDouble(fields[c]);
    }
  }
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
