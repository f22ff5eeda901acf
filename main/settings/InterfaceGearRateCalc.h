#pragma once
#include <cstdint>

// A transmission page's calculator of the command count per motor
// revolution.
class InterfaceGearRateCalc {
 public:
  virtual ~InterfaceGearRateCalc() = default;
  // True with the count when one was produced; false when the fields do not
  // hold numbers or the count is refused (the page has said why), or when
  // there is nothing to compute.
  virtual bool Calc(uint32_t& count) = 0;
};
