#include "ParamCompare.h"

#include "CNumberText.h"
#include "CSysParam.h"
#include "ParamTextFile.h"

namespace paramcompare {

void ReadParamFile(CSysParam& sys, const std::string& path, std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  std::vector<paramfile::Entry> entries;
  if (!paramfile::ReadEntries(path, entries)) return;
  for (const paramfile::Entry& e : entries) {
    CDBPARAMETER rec;
    if (!paramfile::FindCatalogueRecord(sys, e.code, rec)) continue;
    int64_t raw = 0;
    // A value that is no number is compared as it stands.
    if (!paramfile::ParseValueText(rec, e.value, raw)) out.emplace_back(e.code, e.value);
    else out.emplace_back(e.code, rec.RawToDisplayText(raw));
  }
}

std::vector<CompareResultItem> Compare(CSysParam& sys, const std::vector<std::pair<std::string, std::string>>& file1,
                                       const std::vector<std::pair<std::string, std::string>>& file2) {
  std::vector<CompareResultItem> results;
  for (const auto& a : file1)
    for (const auto& b : file2) {
      if (!textutil::EqualsNoCase(a.first, b.first) || textutil::EqualsNoCase(a.second, b.second)) continue;
      CompareResultItem item;
      item.code = b.first;
      CDBPARAMETER rec;
      if (paramfile::FindCatalogueRecord(sys, b.first, rec)) {
        item.name = rec.Name;
        item.unit = rec.GetUnitName();
      }
      item.value1 = a.second;
      item.value2 = b.second;
      results.push_back(std::move(item));
    }
  return results;
}

}  // namespace paramcompare
