#pragma once
#include <cstdint>
#include <string>

// One parameter group (table GROUPS).
class CGroupsVal {
 public:
  std::string GroupNO;  // stored upper-cased
  std::string GroupName;
  int32_t ShowLevel = 0;
};
