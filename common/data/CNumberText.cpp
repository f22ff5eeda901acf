#include "CNumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the calling thread to the C locale for one scope.
class CLocaleScope {
 public:
  CLocaleScope() : m_old(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(m_old); }

 private:
  locale_t m_old;
};

using textutil::IsBlank;

// The text without the blanks around it and without one leading sign;
// true when that sign was '-'.
bool TrimAndTakeSign(const std::string& text, const char*& first, const char*& last) {
  first = text.data();
  last = text.data() + text.size();
  while (first < last && IsBlank(*first)) ++first;
  while (last > first && IsBlank(last[-1])) --last;
  const bool negative = first < last && *first == '-';
  if (first < last && (*first == '+' || *first == '-')) ++first;
  return negative;
}

}  // namespace

namespace numtext {

std::string FormatV(const char* fmt, va_list args) {
  CLocaleScope scope;
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  return std::string(big.data(), static_cast<size_t>(n));
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = FormatV(fmt, args);
  va_end(args);
  return s;
}

bool ParseDecimal(const std::string& text, double* value) {
  const char *first, *last;
  const bool negative = TrimAndTakeSign(text, first, last);
  // A digit or the point must follow: no second sign, no "inf" or "nan".
  if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) return false;
  double v = 0;
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return false;
  if (value) *value = negative ? -v : v;
  return true;
}

bool ParseInteger(const std::string& text, int64_t* value) {
  const char *first, *last;
  const bool negative = TrimAndTakeSign(text, first, last);
  int base = 10;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    base = 16;
    first += 2;
  }
  // from_chars would take a second sign; only digits may follow.
  if (first == last || *first == '-' || *first == '+') return false;
  uint64_t magnitude = 0;
  const auto r = std::from_chars(first, last, magnitude, base);
  if (r.ec != std::errc() || r.ptr != last) return false;
  constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;  // of INT64_MIN
  if (negative && magnitude > kMinMagnitude) return false;
  // Above INT64_MAX a positive text is the 64-bit pattern it spells.
  if (value) *value = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
  return true;
}

bool ParseDecimalInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  const char *first, *last;
  const bool negative = TrimAndTakeSign(text, first, last);
  if (first == last || *first < '0' || *first > '9') return false;
  uint64_t magnitude = 0;
  const auto r = std::from_chars(first, last, magnitude, 10);
  if (r.ec != std::errc() || r.ptr != last) return false;
  constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
  if (negative ? magnitude > kMinMagnitude : magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
  const int64_t v = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
  if (v < low || v > high) return false;
  if (value) *value = v;
  return true;
}

bool ParseShownValue(const std::string& text, bool hexadecimal, double* value) {
  if (!hexadecimal) return ParseDecimal(text, value);
  int64_t v = 0;
  if (!ParseInteger(text, &v)) return false;
  if (v < 0 && v >= INT32_MIN) v += 4294967296LL;
  if (value) *value = static_cast<double>(v);
  return true;
}

bool ParseTypedValue(const std::string& text, bool hexadecimal, bool pointAllowed, double* value) {
  const std::string t = textutil::Trim(text);
  if (hexadecimal) {
    const bool prefixed = t.find("0x") != std::string::npos || t.find("0X") != std::string::npos;
    return ParseShownValue(prefixed ? t : "0x" + t, true, value);
  }
  if (pointAllowed) return ParseDecimal(t, value);
  int64_t v = 0;
  if (!ParseDecimalInteger(t, INT64_MIN, INT64_MAX, &v)) return false;
  if (value) *value = static_cast<double>(v);
  return true;
}

}  // namespace numtext

namespace textutil {

std::string ToUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string ToLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace textutil
