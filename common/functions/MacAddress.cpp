#include "MacAddress.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <set>

#include "CModbusRTU2.h"

namespace macaddress {

bool Parse(const std::string& text, Bytes& bytes) {
  Bytes out{};
  size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ':') return false;
      ++pos;
    }
    int digits = 0, value = 0;
    while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])) && digits < 3) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos])));
      value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
      ++digits;
      ++pos;
    }
    if (digits < 1 || digits > 2) return false;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
  }
  if (pos != text.size()) return false;
  bytes = out;
  return true;
}

std::string Format(const Bytes& b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  return buf;
}

std::vector<uint8_t> Block(const Bytes& bytes) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  const uint16_t crc = ModbusCrc16(bytes.data(), bytes.size());
  out.push_back(static_cast<uint8_t>(crc >> 8));
  out.push_back(static_cast<uint8_t>(crc & 0xFF));
  return out;
}

std::string TextOfBlock(const std::vector<uint8_t>& data) {
  std::string text;
  char buf[4];
  for (size_t i = 0; i + 2 < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", data[i]);
    if (!text.empty()) text += ":";
    text += buf;
  }
  return text;
}

bool BlankAddress(const std::vector<uint8_t>& data) {
  if (data.size() <= 6) return false;
  for (size_t i = 0; i < 6; ++i)
    if (data[i] != 0) return false;
  return true;
}

std::string TextOfValue(uint64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%012" PRIx64, value);
  std::string text;
  for (int i = 0; i < 12; i += 2) {
    if (i) text += ":";
    text.append(buf + i, 2);
  }
  return text;
}

bool Generate(const std::string& start, int count, int step, std::vector<std::string>& out, std::string* error) {
  out.clear();
  Bytes b{};
  if (!Parse(start, b)) {
    if (error) *error = "MAC起始地址格式错误，应为六组以“:”分隔的十六进制数，如00:1b:2c:3d:4e:5f";
    return false;
  }
  uint64_t value = 0;
  for (uint8_t x : b) value = value << 8 | x;
  std::set<std::string> seen;
  for (int r = 0; r < step; ++r)
    for (int64_t k = r; k < count; k += step) {
      std::string text = TextOfValue(value + static_cast<uint64_t>(k));
      if (seen.insert(text).second) out.push_back(std::move(text));
    }
  return true;
}

}  // namespace macaddress
