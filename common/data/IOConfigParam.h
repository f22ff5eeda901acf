#pragma once
#include <cstdint>
#include <string>

// One DI or DO terminal of the drive model, from its I/O definition file.
class IOConfigParam {
 public:
  std::string Name;
  std::string Pin;
  std::string FuncName;
  std::string PolarityName;
  int32_t ForceIndex = 0;
};
