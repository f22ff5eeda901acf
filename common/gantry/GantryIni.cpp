#include "GantryIni.h"

#include <cstdint>
#include <map>

#include "IniHelpers.h"
#include "common/ini/DataFolder.h"

namespace gantryini {

std::vector<CGroupGantry> Load(const std::string& path) {
  std::vector<CGroupGantry> groups;
  std::vector<std::string> names;
  GetIniSectionNames(names, path);
  for (const std::string& name : names) {
    CGroupGantry g;
    g.name = name;
    std::map<std::string, std::string> entries;  // ordered by code, first of a code kept
    GetIniSectionEntries(path, name, entries);
    for (const auto& [code, value] : entries)
      if (!code.empty() && value == "1") g.params.push_back({code, 0, 0, 0});  // "=1" names nothing
    groups.push_back(std::move(g));
  }
  return groups;
}

std::string DefaultPath() { return tw::DataFolder() + "Gantry.ini"; }

}  // namespace gantryini
