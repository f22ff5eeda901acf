#pragma once
#include <cstdint>
#include <string>

// One entry of a parameter's option list (table selects).
class CSelectVal {
 public:
  int32_t value = -1;  // VALUE
  std::string text;    // DESCRIPTION
};
