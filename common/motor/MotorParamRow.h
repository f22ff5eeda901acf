#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One line of a motor parameter list: the parameter's code, its raw drive
// value (not scaled) and whether it takes part in uploads and downloads.
struct MotorParamRow {
  std::string code;
  int64_t value = 0;
  bool checked = false;

  bool operator==(const MotorParamRow&) const = default;
};

using MotorParamRows = std::vector<MotorParamRow>;
