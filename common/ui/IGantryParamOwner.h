#pragma once
#include <cstdint>

// The gantry tuning page as owner of its list: column 3 is the master value
// of a row, any other column its slave value.
class IGantryParamOwner {
 public:
  virtual ~IGantryParamOwner() = default;
  virtual void SetParamValue(int row, int column, int64_t raw) = 0;
};
