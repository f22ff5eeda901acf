#include "ScopeTexts.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "CNumberText.h"

namespace {

// The argument as a number for an integer conversion: a text only when it
// is wholly one integer, a double only when it is finite and within long
// long (truncated toward zero).
bool AsInt(const TextArg& a, long long* value) {
  if (auto p = std::get_if<long long>(&a)) return *value = *p, true;
  if (auto p = std::get_if<double>(&a)) {
    if (!(*p > -9.2e18 && *p < 9.2e18)) return false;
    return *value = static_cast<long long>(*p), true;
  }
  int64_t v = 0;
  if (!numtext::ParseInteger(std::get<std::string>(a), &v)) return false;
  return *value = v, true;
}

// The argument as a number for a decimal conversion: a text only when it is
// wholly one finite number.
bool AsDouble(const TextArg& a, double* value) {
  if (auto p = std::get_if<double>(&a)) return *value = *p, true;
  if (auto p = std::get_if<long long>(&a)) return *value = static_cast<double>(*p), true;
  return numtext::ParseDecimal(std::get<std::string>(a), value);
}

std::string AsText(const TextArg& a) {
  if (auto p = std::get_if<std::string>(&a)) return *p;
  if (auto p = std::get_if<long long>(&a)) return std::to_string(*p);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", std::get<double>(a));
  return buf;
}

}  // namespace

std::string FormatLangText(std::string_view format, const TextArgs& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[-+ 0#]*[width][.precision][l|ll|I64]conversion
    size_t j = i + 1;
    std::string flags;
    while (j < format.size() && std::string_view("-+ 0#").find(format[j]) != std::string_view::npos) flags += format[j++];
    int width = -1, precision = -1;
    if (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
      width = 0;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
        width = std::min(width * 10 + (format[j++] - '0'), 1000);  // past 64 it is refused below
    }
    if (j < format.size() && format[j] == '.') {
      ++j;
      precision = 0;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
        precision = std::min(precision * 10 + (format[j++] - '0'), 1000);
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;
    if (format.substr(j, 3) == "I64") j += 3;
    if (j >= format.size() || width > 64 || precision > 32) {
      out += format.substr(i, j - i);
      i = j - 1;
      continue;
    }
    const char conv = format[j];
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    char buf[256];
    const TextArg none = std::string();
    const TextArg& arg = next < args.items.size() ? args.items[next] : none;
    const bool have = next < args.items.size();
    switch (conv) {
      case 'd': case 'i': case 'u': case 'x': case 'X': {
        long long v = 0;
        if (have && AsInt(arg, &v)) std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), v), out += buf;
        else if (have) out += AsText(arg);  // no number of this kind: shown as it is
        ++next;
        break;
      }
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
        double v = 0;
        if (have && AsDouble(arg, &v)) std::snprintf(buf, sizeof buf, (spec + conv).c_str(), v), out += buf;
        else if (have) out += AsText(arg);
        ++next;
        break;
      }
      case 's':
        if (have) {
          std::string text = AsText(arg);
          if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(static_cast<size_t>(precision));
          if (width > 0 && text.size() < static_cast<size_t>(width)) {
            const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
            text = flags.find('-') != std::string::npos ? text + pad : pad + text;
          }
          out += text;
        }
        ++next;
        break;
      default:
        out += format.substr(i, j - i + 1);
        break;
    }
    i = j;
  }
  return out;
}
