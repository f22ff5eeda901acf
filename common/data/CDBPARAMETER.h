#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CSelectVal.h"

// One drive parameter as the parameter database describes it, with the
// conversions between its raw register value and the value the user sees.
// Plain value type: copying copies every field, the option list included.
class CDBPARAMETER {
 public:
  int32_t Sign = 0;
  int64_t CurValue = 0;
  std::string ValueText = "--";
  int64_t DefaultValue = 0;
  int64_t Max = 0;
  int32_t UpperLmtParam = 0;
  int64_t Min = 0;
  int32_t LowerLmtParam = 0;
  int32_t Width = 0;
  int32_t Address = 0;
  int32_t Input = 0;
  std::string GroupNO;
  std::string NUM;
  std::string Name;
  std::string Unit;
  int32_t RW = 0;
  int32_t Effect = 0;
  std::vector<CSelectVal> Options;
  int32_t IsMotorParam = 0;
  int32_t IsNeedFactoryPassword = 0;
  int32_t ShowType = 0;
  int32_t Selected = 0;
  int32_t ShowLevel = 0;
  int32_t DecimalPlaces = 0;
  int32_t UpperLmtFlag = 0;
  int32_t LowerLmtFlag = 0;
  int32_t ValueValid = 0;

  // raw / 10^DecimalPlaces (a negative DecimalPlaces multiplies).
  double RawToValue(int64_t raw) const;
  // Shown value -> raw, rounding half a unit of the last decimal.
  int64_t ValueToRaw(double value) const;
  // "0x%X" of the low 32 bits when ShowType is 1, else DecimalPlaces decimals.
  std::string FormatValue(double value) const;
  // The shown value a text gives: with ShowType 1 an integer, decimal or
  // "0x" hexadecimal, negative ones read as unsigned 32-bit; else a decimal
  // number. False, value unchanged, unless the whole text is such a number.
  bool TextToValue(const std::string& text, double& value) const;
  // TextToValue's value, or NaN (which no range accepts) when the text is
  // not a number of the parameter's kind.
  double ParseValueText(const std::string& text) const;
  // Option text for option parameters, else the formatted value.
  std::string RawToDisplayText(int64_t raw) const;
  // Unit without its resolution prefix ("0.1ms" -> "ms").
  std::string GetUnitName() const;
  // "ms [0.0, 6553.5]"; the range alone behind a blank without a unit.
  std::string GetRangeText() const;
};

// Value times 100, rounded as ValueToRaw with two decimals.
int64_t ScaleToHundredths(double value);
// Value times 100 with the fraction dropped (toward zero), taken on the
// decimal value as written: 0.29 gives 29 (not the 28 of its binary image),
// 3.257 gives 325, -1.999 gives -199. Values beyond 64 bits saturate.
int64_t TruncateToHundredths(double value);

// "P" + high byte as two hex digits + low byte as two decimal digits
// (0x050C -> "P0512").
std::string ParamCodeFromAddress(int32_t address);
