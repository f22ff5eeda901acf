#pragma once
#include <string>
#include <vector>

// RiriData/Gantry.ini: each section is a group of tuning parameters shown
// by the gantry tuning step, in file order; a key is a parameter code and
// belongs to its group when its value is exactly "1". Within a group the
// codes are in ascending byte order, each once.
struct GantrySettingParam {
  std::string code;
  int64_t masterValue = 0;  // raw
  int64_t slaveValue = 0;   // raw
  int ticked = 0;
};

struct CGroupGantry {
  std::string name;
  std::vector<GantrySettingParam> params;
};

namespace gantryini {

// The groups of the file; none when the file is missing or empty.
std::vector<CGroupGantry> Load(const std::string& path);
// RiriData/Gantry.ini of the program's data folder.
std::string DefaultPath();

}  // namespace gantryini
