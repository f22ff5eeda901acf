#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One line of a motor parameter list: the parameter's code, its raw drive
// value (not scaled), whether it takes part in uploads and downloads, and
// whether the value is one (read from the drive, loaded from a file, entered
// or the catalogue's) rather than a placeholder for one not read yet.
struct MotorParamRow {
  std::string code;
  int64_t value = 0;
  bool checked = false;
  bool held = true;

  bool operator==(const MotorParamRow&) const = default;
};

using MotorParamRows = std::vector<MotorParamRow>;
