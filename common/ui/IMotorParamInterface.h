#pragma once
#include <cstdint>

// Where a motor parameter list hands a value the user entered: the row's
// raw value, which the dialog marks as modified.
class IMotorParamInterface {
 public:
  virtual ~IMotorParamInterface() = default;
  virtual void SetParamValue(unsigned row, int64_t raw) = 0;
};
