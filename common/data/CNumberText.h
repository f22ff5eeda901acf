#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "TextTrim.h"

// Number parsing and formatting in the C locale, whatever locale the desktop
// (or QApplication's setlocale) has installed for the process.
namespace numtext {

// printf-style formatting with the C locale's decimal point.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* fmt, va_list args);

// The lenient readings of stored data are in StoredNumberText.h.

// The one strict reading of a typed or stored value: the whole text must be one
// number, blanks around it allowed. Anything else (an empty text, "abc",
// "12abc", "0xZZ", "nan", "inf", a value beyond the type's range) gives
// false and leaves value unchanged.
// Decimal: an optional sign, digits with at most one point, an optional
// exponent; no hexadecimal.
bool ParseDecimal(const std::string& text, double* value);
// Integer: an optional sign, then decimal digits or "0x"/"0X" and
// hexadecimal digits, within 64 bits (a positive text above INT64_MAX is the
// bit pattern it spells; a negative one reaches down to INT64_MIN).
bool ParseInteger(const std::string& text, int64_t* value);
// A whole decimal integer within [low, high]: an optional sign, then decimal
// digits only (no "0x", no point, no exponent), blanks around it allowed.
bool ParseDecimalInteger(const std::string& text, int64_t low, int64_t high, int64_t* value);
// A parameter's shown value: for a hexadecimal parameter an integer, a
// negative one read as unsigned 32-bit; else a decimal number.
bool ParseShownValue(const std::string& text, bool hexadecimal, double* value);
// A parameter's value as typed into an editor: for a hexadecimal parameter
// an integer whose "0x" may be left out ("ff" is 0xff); for a parameter
// without decimal places a whole decimal integer; else a decimal number.
bool ParseTypedValue(const std::string& text, bool hexadecimal, bool pointAllowed, double* value);

// The one wording of a refused typed text: not wholly a number, or (for a
// whole-number field) not wholly an integer.
inline constexpr const char* kNotANumberText = "请输入一个数字。";
inline constexpr const char* kNotAnIntegerText = "请输入一个整数。";

}  // namespace numtext

// Small text helpers shared by the data services.
// (Trim and TrimLeft are in TextTrim.h.)
namespace textutil {
std::string ToUpper(std::string s);
std::string ToLower(std::string s);
bool EqualsNoCase(const std::string& a, const std::string& b);
}  // namespace textutil
