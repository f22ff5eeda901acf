#include "StoredNumberText.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "TextTrim.h"

namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

using textutil::IsBlank;

}  // namespace

namespace storednum {

double Atof(const std::string& text) { return strtod_l(text.c_str(), nullptr, CLocale()); }

int Atoi(const std::string& text) {
  return static_cast<int>(strtol_l(text.c_str(), nullptr, 10, CLocale()));
}

long Strtol(const std::string& text, size_t* consumed) {
  char* end = nullptr;
  long v = strtol_l(text.c_str(), &end, 0, CLocale());
  if (consumed) *consumed = static_cast<size_t>(end - text.c_str());
  return v;
}

bool StrToInt64Ex(const std::string& text, int64_t* value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint64_t acc = 0;
  int digits = 0;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    for (; i < text.size(); ++i) {
      char c = text[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      acc = acc * 16u + static_cast<uint64_t>(d);
      ++digits;
    }
  } else {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      acc = acc * 10u + static_cast<uint64_t>(text[i] - '0');
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (negative) acc = 0u - acc;
  if (value) *value = static_cast<int64_t>(acc);
  return true;
}

bool StrToIntEx(const std::string& text, int32_t* value) {
  // The same digits, wrapped to 32 bits (the low bits of the 64-bit sum).
  int64_t wide = 0;
  if (!StrToInt64Ex(text, &wide)) return false;
  if (value) *value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
  return true;
}

}  // namespace storednum
