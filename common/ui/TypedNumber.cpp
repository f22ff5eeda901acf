#include "TypedNumber.h"

#include "CNumberText.h"

namespace typednum {

bool Decimal(const QString& text, double* value) { return numtext::ParseDecimal(text.toStdString(), value); }

bool Integer(const QString& text, int64_t* value, int64_t low, int64_t high) {
  return numtext::ParseDecimalInteger(text.toStdString(), low, high, value);
}

bool Int32(const QString& text, int* value) {
  int64_t v = 0;
  if (!Integer(text, &v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) return false;
  *value = static_cast<int>(v);
  return true;
}

bool UInt32(const QString& text, uint32_t* value) {
  int64_t v = 0;
  if (!Integer(text, &v, 0, std::numeric_limits<uint32_t>::max())) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

QString NotANumberText() { return QString::fromUtf8(numtext::kNotANumberText); }

QString NotAnIntegerText() { return QString::fromUtf8(numtext::kNotAnIntegerText); }

}  // namespace typednum
