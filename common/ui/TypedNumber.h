#pragma once
#include <QString>

#include <cstdint>
#include <limits>

// The one reading of a number typed into a window's field. The whole text
// (blanks around it allowed) must be one finite number of the field's kind:
// "", "abc", "12abc", "nan", "inf", "1e309", a decimal comma or a value
// outside the field's range give false and leave value unchanged, so the
// window shows its field's message and sends nothing.
namespace typednum {

// A decimal number: optional sign, digits with at most one point, optional
// exponent.
bool Decimal(const QString& text, double* value);
// A decimal integer within [low, high].
bool Integer(const QString& text, int64_t* value, int64_t low = std::numeric_limits<int64_t>::min(),
             int64_t high = std::numeric_limits<int64_t>::max());
// The same for the common field widths.
bool Int32(const QString& text, int* value);
bool UInt32(const QString& text, uint32_t* value);

// The message of a field whose text was refused: not wholly a number, or
// (a whole-number field) not wholly an integer.
QString NotANumberText();
QString NotAnIntegerText();

}  // namespace typednum
