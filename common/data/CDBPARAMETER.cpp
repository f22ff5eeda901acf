#include "CDBPARAMETER.h"
#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "CNumberText.h"

namespace {

// 10^n by repeated squaring in extended precision.
long double PowerOfTen(int n) {
  long double result = 1.0L, base = 10.0L;
  unsigned e = static_cast<unsigned>(n < 0 ? -n : n);
  while (e) {
    if (e & 1u) result *= base;
    base *= base;
    e >>= 1;
  }
  return result;
}

int64_t ScaleWithDecimals(double value, int decimals) {
  long double s = PowerOfTen(decimals);
  if (decimals < 0) s = 1.0L / s;
  // Half a unit of the last shown decimal. With negative decimals a shown
  // unit is smaller than a raw unit; rounding then stays at half a raw unit
  // so that a value converted from raw converts back to the same raw value.
  long double e = 0.5L / s;
  if (e > 0.5L) e = 0.5L;
  long double v = static_cast<long double>(value) * s;
  v = value >= 0 ? v + e : v - e;
  if (v >= 9.2233720368547758e18L) return INT64_MAX;
  if (v <= -9.2233720368547758e18L) return INT64_MIN;
  return static_cast<int64_t>(v);  // truncates toward zero
}

int64_t TruncToInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

}  // namespace

double CDBPARAMETER::RawToValue(int64_t raw) const {
  long double s = PowerOfTen(DecimalPlaces);
  if (DecimalPlaces >= 0) return static_cast<double>(static_cast<long double>(raw) / s);
  return static_cast<double>(static_cast<long double>(raw) * s);
}

int64_t CDBPARAMETER::ValueToRaw(double value) const { return ScaleWithDecimals(value, DecimalPlaces); }

std::string CDBPARAMETER::FormatValue(double value) const {
  if (ShowType == 1) {
    uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(TruncToInt64(value)));
    return numtext::Format("0x%X", low);
  }
  int precision = DecimalPlaces < 0 ? 0 : DecimalPlaces;
  return numtext::Format("%1.*f", precision, value);
}

bool CDBPARAMETER::TextToValue(const std::string& text, double& value) const {
  return numtext::ParseShownValue(text, ShowType == 1, &value);
}

double CDBPARAMETER::ParseValueText(const std::string& text) const {
  double v = 0;
  return TextToValue(text, v) ? v : std::numeric_limits<double>::quiet_NaN();
}

std::string CDBPARAMETER::RawToDisplayText(int64_t raw) const {
  double v = RawToValue(raw);
  if (Input == 1 && !Options.empty()) {
    int64_t key = TruncToInt64(v);
    for (const CSelectVal& o : Options)
      if (static_cast<int64_t>(o.value) == key) return o.text;
    return std::string();
  }
  return FormatValue(v);
}

std::string CDBPARAMETER::GetUnitName() const {
  size_t i = Unit.find('1');
  size_t j = Unit.find('.');
  if (i != std::string::npos && i != 0 && j != std::string::npos) {
    if (i + 1 < Unit.size()) return Unit.substr(i + 1);
    return std::string();
  }
  return Unit;
}

std::string CDBPARAMETER::GetRangeText() const {
  std::string range = "[" + FormatValue(RawToValue(Min)) + ", " + FormatValue(RawToValue(Max)) + "]";
  std::string unit = GetUnitName();
  if (unit == "-") unit.clear();
  return unit + " " + range;
}

int64_t ScaleToHundredths(double value) { return ScaleWithDecimals(value, 2); }

int64_t TruncateToHundredths(double value) {
  if (std::isnan(value)) return 0;
  const long double scaled = static_cast<long double>(value) * 100.0L;
  // The product of a decimal written with two places may land just below
  // its whole number (0.29 * 100 = 28.999...): a nudge far below a hundredth
  // puts it back before the fraction goes.
  const long double nudge = std::max(1.0L, std::fabs(scaled)) * 1e-12L;
  const long double t = std::trunc(scaled >= 0 ? scaled + nudge : scaled - nudge);
  if (t >= 9.2233720368547758e18L) return INT64_MAX;
  if (t <= -9.2233720368547758e18L) return INT64_MIN;
  return static_cast<int64_t>(t);
}

std::string ParamCodeFromAddress(int32_t address) {
  unsigned a = static_cast<unsigned>(address) & 0xFFFFu;
  return numtext::Format("P%02X%02u", a >> 8, a & 0xFFu);
}
