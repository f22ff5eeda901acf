#include "CGlobalVariable.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "CNumberText.h"

namespace ecat {

namespace {
long double Pow10(int d) { return std::pow(10.0L, static_cast<long double>(d)); }
}  // namespace

CGlobalVariable::~CGlobalVariable() {
  for (CVariableItem* item : m_Options.m_array) delete item;
  m_Options.m_array.clear();
  m_Options.m_map.clear();
}

double CGlobalVariable::RawToValue(int64_t raw) const {
  long double r = static_cast<long double>(raw);
  if (m_nDecimalPlaces >= 0) return static_cast<double>(r / Pow10(m_nDecimalPlaces));
  return static_cast<double>(r * Pow10(-m_nDecimalPlaces));
}

int64_t CGlobalVariable::ValueToRaw(double value) const {
  long double scale = Pow10(m_nDecimalPlaces);
  long double v = static_cast<long double>(value) * scale;
  // Half a unit of the last decimal. With negative decimals that would be
  // several raw units (120 with -1 decimals would become 17, not 12), so the
  // nudge stays at half a raw unit there, as in the main program.
  long double nudge = 0.5L / scale;
  if (nudge > 0.5L) nudge = 0.5L;
  v = value >= 0 ? v + nudge : v - nudge;
  if (v >= 9.2233720368547758e18L) return INT64_MAX;
  if (v <= -9.2233720368547758e18L) return INT64_MIN;
  return static_cast<int64_t>(v);  // toward zero
}

std::string CGlobalVariable::FormatValue(double value) const {
  if (m_nShowType == 1) {
    auto bits = static_cast<uint32_t>(static_cast<int64_t>(value));
    return numtext::Format("0x%X", bits);
  }
  // A negative number of decimals shows the whole number.
  int d = m_nDecimalPlaces < 0 ? 0 : m_nDecimalPlaces;
  return numtext::Format("%1.*f", d, value);
}

double CGlobalVariable::ParseValueText(const std::string& text) const {
  // The main program's reading: a whole number of the entry's kind, NaN (no
  // value of any range) for anything else.
  double v = 0;
  return numtext::ParseShownValue(text, m_nShowType == 1, &v) ? v : std::numeric_limits<double>::quiet_NaN();
}

std::string CGlobalVariable::RawToText(int64_t raw) const { return FormatValue(RawToValue(raw)); }

std::string CGlobalVariable::RawToDisplayText(int64_t raw) const {
  if (m_nInput == 1 && m_Options.GetCount() > 0) {
    auto v = static_cast<int64_t>(RawToValue(raw));
    for (CVariableItem* item : m_Options.m_array)
      if (item->m_nValue == v) return item->m_strText;
    return std::string();
  }
  return RawToText(raw);
}

std::string CGlobalVariable::GetUnitName() const {
  size_t p = m_strUnit.find('1');
  if (p == std::string::npos) return m_strUnit;
  return m_strUnit.substr(p + 1);
}

std::string CGlobalVariable::GetRangeText() const {
  std::string unit = GetUnitName();
  if (unit == "-") unit.clear();
  std::string range = "[" + FormatValue(RawToValue(m_llMin)) + ", " + FormatValue(RawToValue(m_llMax)) + "]";
  return unit + " " + range;
}

}  // namespace ecat
