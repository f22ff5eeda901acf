#include "OverloadCurve.h"

#include <cmath>

#include "CNumberText.h"
#include "common/ini/TextLines.h"

namespace overload {

double BlockCurrent(int i) { return 115.0 + 6.4 * i; }

uint16_t PowerWord(double power) {
  const double v = (power + 0.005) * 100.0;
  if (!(v > 0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

namespace {

uint16_t TimeWord(double t) {
  const double v = t * 10.0;
  if (!(v > 0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

void Put(std::vector<uint8_t>& b, int word, uint16_t v) {
  b[static_cast<size_t>(2 * word)] = static_cast<uint8_t>(v >> 8);
  b[static_cast<size_t>(2 * word + 1)] = static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

std::vector<uint8_t> EncodeBlock(const OverloadCurveData& c) {
  std::vector<uint8_t> b(2 * kBlockWords, 0);
  Put(b, 0, static_cast<uint16_t>(c.motorId));
  Put(b, 1, PowerWord(c.power));
  for (size_t i = 0; i < c.points.size() && i < static_cast<size_t>(kPoints); ++i)
    Put(b, 5 + static_cast<int>(i), TimeWord(c.points[i].time));
  return b;
}

bool DecodeBlock(const uint8_t* bytes, size_t size, OverloadCurveData& out) {
  if (!bytes || size < 2u * kBlockWords) return false;
  auto word = [bytes](int i) { return static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]); };
  OverloadCurveData c;
  c.motorId = word(0);
  c.power = word(1) / 100.0;
  for (int i = 0; i < kPoints; ++i) c.points.push_back({i + 1, BlockCurrent(i), word(5 + i) / 10.0});
  out = std::move(c);
  return true;
}

std::string FormatMtoFile(const OverloadCurveData& c) {
  std::string out = numtext::Format("%s:%d\r\n", "MotorType", c.motorId);
  out += numtext::Format("%s:%d\r\n", "Power", static_cast<int>(PowerWord(c.power)));
  out += "Data\r\n";
  for (const OverloadPoint& p : c.points) out += numtext::Format("%f %f\r\n", p.current, p.time);
  return out;
}

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The integer after the line's first ':', wholly a decimal integer.
bool AfterColon(const std::string& line, int& value) {
  const size_t colon = line.find(':');
  int64_t v = 0;
  if (colon == std::string::npos || !numtext::ParseDecimalInteger(line.substr(colon + 1), INT32_MIN, INT32_MAX, &v))
    return false;
  value = static_cast<int>(v);
  return true;
}

std::vector<std::string> SplitBlanks(const std::string& line) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) parts.push_back(line.substr(start, i - start));
  }
  return parts;
}

}  // namespace

OverloadCurveData ParseMtoFile(const std::string& text, size_t maxPoints, std::string* error) {
  OverloadCurveData c;
  std::string why;
  int powerWord = 0, lineNumber = 0;
  bool data = false, hasId = false, hasPower = false, ended = false;
  size_t pos = 0;
  // Only a whole curve is taken: a point that is no pair of numbers, a
  // point after the end of the points, a missing key and too many points
  // refuse the file, which gives nothing.
  auto refuse = [&](const std::string& reason) {
    if (error) *error = reason;
    return OverloadCurveData{};
  };
  if (!tw::EndsWithLineEnd(text)) return refuse(tw::CutShortText(std::string()));
  int idLine = 0, powerLine = 0;
  auto twice = [&](const char* key, int first) {
    return refuse(std::string("文件中") + key + "出现两次（第" + std::to_string(first) + "行和第" +
                  std::to_string(lineNumber) + "行）");
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = "第" + std::to_string(lineNumber) + "行";
    if (data) {
      const std::vector<std::string> parts = SplitBlanks(line);
      if (parts.empty()) {
        ended = true;
        continue;
      }
      OverloadPoint p{static_cast<int>(c.points.size()) + 1, 0, 0};
      if (ended || parts.size() != 2 || !numtext::ParseDecimal(parts[0], &p.current) ||
          !numtext::ParseDecimal(parts[1], &p.time))
        return refuse(where + "不是过载曲线的点（电流和时间两个数值）：" + line.substr(0, 40));
      if (c.points.size() >= maxPoints) return refuse("文件中的点数超过" + std::to_string(maxPoints));
      c.points.push_back(p);
    } else if (StartsWith(line, "MotorType")) {
      if (hasId) return twice("MotorType", idLine);
      if (!AfterColon(line, c.motorId)) return refuse(where + "的MotorType不是整数");
      hasId = true;
      idLine = lineNumber;
    } else if (StartsWith(line, "Power")) {
      if (hasPower) return twice("Power", powerLine);
      if (!AfterColon(line, powerWord)) return refuse(where + "的Power不是整数");
      hasPower = true;
      powerLine = lineNumber;
    } else if (StartsWith(line, "Data")) {
      data = true;
    }
  }
  if (!hasId || !hasPower || !data) return refuse(!hasId ? "文件中没有MotorType行" : !hasPower ? "文件中没有Power行" : "文件中没有Data行");
  if (c.points.empty()) return refuse("文件中没有过载曲线的点");
  c.power = powerWord / 100.0;
  if (error) error->clear();
  return c;
}

std::string ProposedFileName(const std::string& idText, double power) {
  return numtext::Format("%s_%dW", idText.c_str(), static_cast<int>(power * 1000.0));
}

bool TimeFits(const std::vector<OverloadPoint>& pts, size_t row, double t) {
  if (!std::isfinite(t) || t < 0 || t > kMaxTime || row >= pts.size()) return false;
  if (row + 1 < pts.size() && t < pts[row + 1].time) return false;
  if (row > 0 && t > pts[row - 1].time) return false;
  return true;
}

std::vector<std::pair<double, double>> CompressedCurve(const std::vector<OverloadPoint>& pts, int compression,
                                                       int gain) {
  std::vector<std::pair<double, double>> out;
  for (const OverloadPoint& p : pts)
    if (p.time >= 0) out.emplace_back(p.current * compression / 100.0, p.time * gain / 100.0);
  return out;
}

}  // namespace overload
