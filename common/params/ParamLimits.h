#pragma once
#include <string>

#include "CDBPARAMETER.h"

class CParamTarget;

// Limits of a parameter that may come from other parameters: with
// LowerLmtFlag (UpperLmtFlag) set, LowerLmtParam (UpperLmtParam) holds the
// address of the limiting parameter.
namespace paramlimits {

// Code of a limiting parameter ("P%02X%02d" of the address bytes).
std::string LimitCode(int32_t address);

struct LimitTexts {
  std::string min, max;
};

// Resolves the record's Min and Max from its limiting parameters (their
// value text when read, else their factory value; both with the record's own
// scaling) and stores them in the catalogue record under the record's code.
// record is updated too. Returns the texts the range column shows.
LimitTexts ResolveLimits(CParamTarget& sys, CDBPARAMETER& record);

// "[min, max]" of the resolved limits.
std::string RangeText(CParamTarget& sys, CDBPARAMETER& record);

}  // namespace paramlimits
