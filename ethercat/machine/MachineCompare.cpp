#include "MachineCompare.h"

#include <cmath>

namespace ecat {

std::vector<CProjectVariable*> CompareVariables(const CProjectModule& module) {
  std::vector<CProjectVariable*> out;
  for (CProjectVariable* v : module.m_Variables.m_array) {
    const CGlobalVariable* d = v->m_pGlobalVariable;
    if (d && d->m_nShowType != 4 && d->m_nShowLevel != 2) out.push_back(v);
  }
  return out;
}

std::vector<CCompareItem> CompareSlaves(const CProjectModule& first, const CProjectModule& second,
                                        const std::set<std::pair<int, std::string>>& failed) {
  std::vector<CCompareItem> rows;
  const int s1 = ModuleStation(first), s2 = ModuleStation(second);
  for (CProjectVariable* v1 : first.m_Variables.m_array) {
    const CGlobalVariable* d = v1->m_pGlobalVariable;
    if (d == nullptr) continue;
    CProjectVariable* v2 = FindProjectVariable(v1->m_strCode, &second);
    if (v2 == nullptr || v2->m_pGlobalVariable == nullptr) continue;
    if (d->m_nRW == 2 || d->m_nShowType == 4 || d->m_nShowLevel == 2) continue;
    const bool read1 = !failed.count({s1, v1->m_strCode}), read2 = !failed.count({s2, v1->m_strCode});
    const CGlobalVariable* d2 = v2->m_pGlobalVariable;
    const bool differ = d2->m_nDecimalPlaces == d->m_nDecimalPlaces
                            ? v1->m_llValueToWrite != v2->m_llValueToWrite
                            : std::fabs(d->RawToValue(v1->m_llValueToWrite) - d2->RawToValue(v2->m_llValueToWrite)) > 1e-9;
    if (!differ && read1 && read2) continue;
    rows.push_back(CCompareItem{v1->m_strCode, d->GetName(), read1 ? d->RawToDisplayText(v1->m_llValueToWrite) : "--",
                                read2 ? d2->RawToDisplayText(v2->m_llValueToWrite) : "--"});
  }
  return rows;
}

std::vector<CCompareRecipeItem> CompareRecipe(const CMachineRecipeFile& file, const ModuleList& modules,
                                              const std::set<std::pair<int, std::string>>& failed) {
  std::vector<CCompareRecipeItem> rows;
  for (const std::string& section : file.ReadRecipeSectionNames()) {
    std::shared_ptr<CProjectModule> module = FindSectionSlave(modules, section);
    if (!module) continue;
    const std::string stationText = section.substr(0, section.find('-'));
    const int station = ModuleStation(*module);
    const std::map<std::string, std::string> entries = file.ReadRecipeSection(section);
    for (CProjectVariable* v : module->m_Variables.m_array) {
      const CGlobalVariable* d = v->m_pGlobalVariable;
      if (d == nullptr) continue;
      auto it = entries.find(v->m_strCode);
      if (it == entries.end()) continue;
      const int64_t before = v->m_llValueToWrite;
      const bool current = !failed.count({station, v->m_strCode});
      int64_t recipe = 0;
      std::string reason;
      if (!ParseRecipeValue(*d, it->second, recipe, reason)) {
        if (d->m_nShowLevel != 2)
          rows.push_back(CCompareRecipeItem{stationText, current ? d->RawToDisplayText(before) : "--", it->second, d});
        continue;
      }
      v->m_llValueToWrite = recipe;
      if (d->m_nShowLevel != 2 && (recipe != before || !current))
        rows.push_back(CCompareRecipeItem{stationText, current ? d->RawToDisplayText(before) : "--",
                                          d->RawToDisplayText(recipe), d});
    }
  }
  return rows;
}

}  // namespace ecat
