#include "DatabaseVersion.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "CNumberText.h"

namespace dbversion {

std::string WithoutExtension(const std::string& fileName) {
  if (fileName.size() >= 4 && textutil::EqualsNoCase(fileName.substr(fileName.size() - 4), ".mdb"))
    return fileName.substr(0, fileName.size() - 4);
  return fileName;
}

Reading SerialReading() { return Reading{true, false}; }

Reading EtherCATReading() { return Reading{false, true}; }

bool VersionOf(const std::string& fileName, const Reading& reading, int* version) {
  const std::string stem = WithoutExtension(fileName);
  const size_t us = stem.find('_');
  if (us == std::string::npos && !reading.wholeNameWithoutUnderscore) return false;
  const std::string text = us == std::string::npos ? stem : stem.substr(us + 1);
  double number = 0;
  if (!numtext::ParseDecimal(text, &number)) return false;
  int64_t tenths = 0;
  if (reading.pointDropped) {
    std::string digits;
    for (char c : text)
      if (c != '.') digits += c;
    if (!numtext::ParseDecimalInteger(digits, INT_MIN, INT_MAX, &tenths)) return false;
  } else {
    const double cut = std::trunc(number * 10);
    if (!(cut >= INT_MIN && cut <= INT_MAX)) return false;
    tenths = static_cast<int64_t>(cut);
  }
  if (version != nullptr) *version = static_cast<int>(tenths);
  return true;
}

}  // namespace dbversion
