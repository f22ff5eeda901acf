#include "FaultCode.h"

#include <cctype>
#include <cstdio>

namespace tw {

std::string FaultKeyFromText(std::string_view codeText) {
  if (codeText.size() < 8) return {};
  std::string lower(codeText);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = lower;
  if (size_t at = rest.find("0x"); at != std::string_view::npos) rest = rest.substr(at + 2);
  // A text with too few characters after its "0x" would give a key of
  // fewer than five characters that no lookup can form.
  if (rest.size() < 4) return {};
  std::string d(rest.substr(0, 4));
  for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return d.substr(1, 3) + "." + d.substr(0, 1);
}

uint32_t FaultCodeValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      value = value * 16u + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
  } else {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return negative ? 0u - value : value;
}

int FaultLevel(uint32_t codeValue) {
  switch ((codeValue >> 14) & 3u) {
    case 0: return 1;
    case 1: return 2;
    case 3: return 3;
    default: return 0;
  }
}

bool FaultResettable(uint32_t codeValue) { return (codeValue & 0x2000u) != 0; }

std::string FaultKey16(uint16_t code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(code));
  return std::string(buf, 3) + "." + buf[3];
}

std::string FaultKey32(uint32_t code) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(code));
  return std::string(buf + 5, 3) + "." + buf[0];
}

}  // namespace tw
