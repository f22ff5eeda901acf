// Motor files and overload curve files from arbitrary bytes: the token
// reader keeps its bounds, every value token converts, and a curve read
// back from its own file keeps its point count.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CDBPARAMETER.h"
#include "MotorFile.h"
#include "OverloadCurve.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const motor::MotorFileContent content = motor::ParseMotorFile(text);
  CDBPARAMETER hex, decimal;
  hex.ShowType = 1;
  decimal.DecimalPlaces = 3;
  for (const motor::MotorFilePair& p : content.pairs) {
    if (p.code.size() > motor::kMaxCodeToken || p.value.size() > motor::kMaxValueToken) std::abort();
    (void)motor::MotorTokenToRaw(hex, p.value);
    (void)motor::MotorTokenToRaw(decimal, p.value);
  }
  // Every token of a file taken is a pair, half of an overlong pair or the
  // last code without a value: nothing is dropped without a word. A refused
  // file gives nothing.
  if (!content.refused.empty()) {
    if (!content.pairs.empty() || !content.overlong.empty() || !content.withoutValue.empty()) std::abort();
    size = 0;
  }
  size_t tokens = 0;
  for (size_t i = 0; i < size;) {
    while (i < size && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < size) ++tokens;
    while (i < size && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  }
  if (2 * (content.pairs.size() + content.overlong.size()) + (tokens % 2) != tokens) std::abort();
  if ((tokens % 2 == 1) != !content.withoutValue.empty()) std::abort();
  const OverloadCurveData curve = overload::ParseMtoFile(text, 2000);
  if (curve.points.size() > 2000) std::abort();
  const OverloadCurveData again = overload::ParseMtoFile(overload::FormatMtoFile(curve), 2000);
  if (again.points.size() != curve.points.size() || again.motorId != curve.motorId) std::abort();
  (void)overload::EncodeBlock(curve);
  return 0;
}
