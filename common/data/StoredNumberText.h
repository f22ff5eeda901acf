#pragma once
#include <cstdint>
#include <string>

// The lenient readings of the C library, for stored data only: database
// cells, catalogue and configuration names, and stored files whose format
// reads the longest leading number and takes a text without one as 0. All
// in the C locale, whatever locale the desktop has installed.
//
// Never for a text a user typed: a window's field goes through the strict
// reader (numtext::Parse* in CNumberText.h, typednum:: in TypedNumber.h),
// which refuses "12abc" instead of reading 12.
namespace storednum {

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

}  // namespace storednum
