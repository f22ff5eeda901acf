#include "FrfFile.h"

#include "CNumberText.h"
#include "TextLines.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>
#include <vector>

namespace frf {

namespace {

// A file of the largest curve takes under 2 MiB; anything much larger is no
// .frf file and is not read whole into memory.
constexpr std::streamsize kMaxFileBytes = 16 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The file's white-space separated tokens, one after the other.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : m_text(text) {}
  bool Next(std::string_view& token) {
    while (m_at < m_text.size() && IsBlank(m_text[m_at])) ++m_at;
    if (m_at == m_text.size()) return false;
    const size_t start = m_at;
    while (m_at < m_text.size() && !IsBlank(m_text[m_at])) ++m_at;
    token = m_text.substr(start, m_at - start);
    return true;
  }

 private:
  std::string_view m_text;
  size_t m_at = 0;
};

bool WholeInt(std::string_view t, int& value) {
  int64_t v = 0;
  if (!numtext::ParseDecimalInteger(std::string(t), INT32_MIN, INT32_MAX, &v)) return false;
  value = static_cast<int>(v);
  return true;
}

bool WholeNumber(std::string_view t, double& value) { return numtext::ParseDecimal(std::string(t), &value); }

// "%lf" of a double as the C locale writes it, whatever the desk's locale.
void AppendFixed(std::string& out, double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  out.append(buf, r.ptr);
}

// The value as the writer prints it and a reader takes it back.
double AsWritten(double v) {
  std::string text;
  AppendFixed(text, v);
  double back = 0;
  return WholeNumber(text, back) ? back : std::nan("");
}

}  // namespace

bool IsCurvePoint(double frequency, double phase, double gain) {
  return std::isfinite(frequency) && frequency > 0.0 && frequency <= kMaxFrequency && std::isfinite(gain) &&
         std::abs(gain) <= kMaxGain && std::isfinite(phase) && std::abs(phase) <= kMaxPhase;
}

std::string FrfFileText(const FrfFileHeader& header, const double* frequency, const double* phase,
                        const double* gain) {
  // Lines end in CR LF, the line end of the .frf format (a Windows text
  // file), on every platform the file is written on.
  std::string out;
  for (int v : {header.sampleFrequency, header.amplitude, header.testType, header.count})
    out += std::to_string(v) + "\r\n";
  for (int i = 0; i < header.count; ++i) {
    AppendFixed(out, frequency[i]);
    out += '\t';
    AppendFixed(out, phase[i]);
    out += '\t';
    AppendFixed(out, gain[i]);
    out += "\r\n";
  }
  return out;
}

tw::ReplaceResult WriteFrfFile(const std::string& path, const FrfFileHeader& header, const double* frequency,
                               const double* phase, const double* gain) {
  return tw::ReplaceFile(path, FrfFileText(header, frequency, phase, gain));
}

FrfReadResult ReadFrfFile(const std::string& path, FrfFileHeader& header, double* frequency, double* phase,
                          double* gain, int capacity, FrfReadDetail* detail) {
  FrfReadDetail scratch;
  FrfReadDetail& d = detail ? *detail : scratch;
  d = FrfReadDetail{};
  if (path.empty()) return FrfReadResult::CannotOpen;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FrfReadResult::CannotOpen;
  std::string text;
  std::vector<char> buf(65536);
  while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
    text.append(buf.data(), static_cast<size_t>(in.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxFileBytes) return FrfReadResult::BadCount;
  }
  if (in.bad()) return FrfReadResult::CannotOpen;
  if (!tw::EndsWithLineEnd(text)) return FrfReadResult::CutShort;

  Tokens tokens(text);
  std::string_view t;
  FrfFileHeader h;
  for (int* field : {&h.sampleFrequency, &h.amplitude, &h.testType, &h.count})
    if (!tokens.Next(t) || !WholeInt(t, *field)) return FrfReadResult::BadHeader;
  d.count = h.count;
  if (h.count < 0 || h.count > capacity) return FrfReadResult::BadCount;

  // Points go to scratch arrays first: a refused file changes nothing.
  std::vector<double> f(static_cast<size_t>(h.count)), p(f.size()), g(f.size());
  for (int i = 0; i < h.count; ++i) {
    double* values[3] = {&f[size_t(i)], &p[size_t(i)], &g[size_t(i)]};
    for (int k = 0; k < 3; ++k) {
      if (!tokens.Next(t)) {
        d.pointsRead = i;
        return FrfReadResult::Truncated;
      }
      if (!WholeNumber(t, *values[k])) {
        d.badPoint = i;
        return FrfReadResult::BadPoint;
      }
    }
    // A frequency below 0.0000005 is written as 0.000000, which no reader
    // takes: such a point is refused here, not in the file saved from it.
    if (!IsCurvePoint(f[size_t(i)], p[size_t(i)], g[size_t(i)]) ||
        !IsCurvePoint(AsWritten(f[size_t(i)]), AsWritten(p[size_t(i)]), AsWritten(g[size_t(i)]))) {
      d.badPoint = i;
      return FrfReadResult::BadPoint;
    }
  }
  // More values after the last point: the count does not match the file.
  if (tokens.Next(t)) {
    d.pointsRead = h.count;
    return FrfReadResult::ExtraPoints;
  }
  header = h;
  std::copy(f.begin(), f.end(), frequency);
  std::copy(p.begin(), p.end(), phase);
  std::copy(g.begin(), g.end(), gain);
  d.pointsRead = h.count;
  return FrfReadResult::Ok;
}

}  // namespace frf
