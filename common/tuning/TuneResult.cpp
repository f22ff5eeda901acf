#include "TuneResult.h"

#include <map>
#include <set>

#include "common/ini/DataFolder.h"
#include "IniHelpers.h"

std::string TuneResultTable::DefaultPath() { return tw::DataFolder() + "Tune.ini"; }

void TuneResultTable::Load(const std::string& path) {
  groups.clear();
  std::vector<std::string> names;
  if (!GetIniSectionNames(names, path)) return;
  for (const std::string& name : names) {
    CGroupTune g;
    g.name = name;
    std::map<std::string, std::string> entries;
    GetIniSectionEntries(path, name, entries);
    for (const auto& [key, value] : entries)
      if (value == "1") g.items.push_back(TuneResultItem{key, "", "", ""});
    groups.push_back(std::move(g));
  }
}

bool TuneResultTable::ReadAll(const TuneDrive& drive, bool after) {
  for (CGroupTune& g : groups)
    for (TuneResultItem& item : g.items) {
      if (!drive.knownParam(item.code)) continue;
      std::string text;
      if (!drive.readParamText(item.code, text, 10)) return false;
      if (after) {
        item.autoTuned = item.manual = text;
      } else {
        item.before = text;
      }
    }
  return true;
}

bool TuneResultTable::ReadValuesBefore(const TuneDrive& drive) { return ReadAll(drive, false); }
bool TuneResultTable::ReadValuesAfter(const TuneDrive& drive) { return ReadAll(drive, true); }

std::vector<TuneResultItem*> TuneResultTable::Rows(int group, const TuneDrive& drive) {
  std::vector<TuneResultItem*> rows;
  std::set<std::string> shown;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (group >= 0 && static_cast<int>(i) != group) continue;
    for (TuneResultItem& item : groups[i].items) {
      if (!drive.knownParam(item.code) || !shown.insert(item.code).second) continue;
      rows.push_back(&item);
    }
  }
  return rows;
}

void TuneResultTable::SetManual(const std::string& code, const std::string& text) {
  for (CGroupTune& g : groups)
    for (TuneResultItem& item : g.items)
      if (item.code == code) item.manual = text;
}
