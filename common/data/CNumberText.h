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

// C atof: leading blanks, the longest leading number, 0 when there is none.
double Atof(const std::string& text);
// C atoi: leading blanks, optional sign, decimal digits; 0 when none.
int Atoi(const std::string& text);
// C strtol with base 0 ("0x" hexadecimal, leading 0 octal, else decimal).
long Strtol(const std::string& text, size_t* consumed = nullptr);

// Integer parse of the shell kind: leading blanks, an optional '-', then
// decimal digits or "0x"/"0X" and hexadecimal digits; stops at the first
// other character. Wraps to 32 bits. False when no digit was read.
bool StrToIntEx(const std::string& text, int32_t* value);
// The same, wrapping to 64 bits.
bool StrToInt64Ex(const std::string& text, int64_t* value);

// The one reading of a typed or stored value: the whole text must be one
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

}  // namespace numtext

// Small text helpers shared by the data services.
// (Trim and TrimLeft are in TextTrim.h.)
namespace textutil {
std::string ToUpper(std::string s);
std::string ToLower(std::string s);
bool EqualsNoCase(const std::string& a, const std::string& b);
}  // namespace textutil
