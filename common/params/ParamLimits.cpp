#include "ParamLimits.h"

#include "CNumberText.h"
#include "CParamTarget.h"

namespace paramlimits {

std::string LimitCode(int32_t address) {
  return numtext::Format("P%02X%02d", static_cast<unsigned>((address >> 8) & 0xFF), address & 0xFF);
}

namespace {

// The limit from a limiting parameter: its read value in the shown record's
// scaling, or its factory value while it has not been read.
std::string LimitFrom(CParamTarget& sys, const CDBPARAMETER& record, int32_t address, int64_t& limit) {
  CDBPARAMETER source;
  const std::string code = LimitCode(address);
  sys.UpdateParameter(code, [&source](CDBPARAMETER& p) { source = p; });
  // A value text that is no number (an option text, a failed read) counts
  // as not read.
  double value = 0;
  if (!textutil::EqualsNoCase(source.ValueText, "--") && record.TextToValue(source.ValueText, value))
    limit = record.ValueToRaw(value);
  else
    limit = source.DefaultValue;
  return source.ValueText;
}

}  // namespace

LimitTexts ResolveLimits(CParamTarget& sys, CDBPARAMETER& record) {
  LimitTexts texts;
  int64_t min = record.Min, max = record.Max;
  if (record.LowerLmtFlag == 1) texts.min = LimitFrom(sys, record, record.LowerLmtParam, min);
  else texts.min = record.FormatValue(record.RawToValue(record.Min));
  if (record.UpperLmtFlag == 1) texts.max = LimitFrom(sys, record, record.UpperLmtParam, max);
  else texts.max = record.FormatValue(record.RawToValue(record.Max));
  if (record.LowerLmtFlag == 1 || record.UpperLmtFlag == 1) {
    record.Min = min;
    record.Max = max;
    if (!record.NUM.empty())
      sys.UpdateParameter(record.NUM, [min, max](CDBPARAMETER& p) {
        p.Min = min;
        p.Max = max;
      });
  }
  return texts;
}

std::string RangeText(CParamTarget& sys, CDBPARAMETER& record) {
  LimitTexts t = ResolveLimits(sys, record);
  return "[" + t.min + ", " + t.max + "]";
}

}  // namespace paramlimits
