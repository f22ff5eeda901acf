#include "ParamCompare.h"

#include <unordered_map>

#include "CNumberText.h"
#include "CParamTarget.h"
#include "ParamTextFile.h"
#include "common/ini/TextLines.h"

namespace paramcompare {

bool ReadParamFile(CParamTarget& sys, const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                   std::string* why) {
  out.clear();
  std::vector<paramfile::Entry> entries;
  if (!paramfile::ReadEntries(path, entries, nullptr, why)) return false;
  if (!entries.empty() && entries.back().cut) {
    if (why) *why = tw::CutShortText(path);
    return false;
  }
  for (const paramfile::Entry& e : entries) {
    CDBPARAMETER rec;
    if (!paramfile::FindCatalogueRecord(sys, e.code, rec)) continue;
    int64_t raw = 0;
    // A value that is no number is compared as it stands.
    if (!paramfile::ParseValueText(rec, e.value, raw)) out.emplace_back(e.code, e.value);
    else out.emplace_back(e.code, rec.RawToDisplayText(raw));
  }
  return true;
}

std::vector<CompareResultItem> Compare(CParamTarget& sys, const std::vector<std::pair<std::string, std::string>>& file1,
                                       const std::vector<std::pair<std::string, std::string>>& file2) {
  // The lines of file 2 by code (any letter case), in file order: one pass
  // over each file rather than every line against every line.
  std::unordered_map<std::string, std::vector<size_t>> byCode;
  byCode.reserve(file2.size());
  for (size_t i = 0; i < file2.size(); ++i) byCode[textutil::ToUpper(file2[i].first)].push_back(i);
  std::unordered_map<std::string, CDBPARAMETER> records;
  std::vector<CompareResultItem> results;
  for (const auto& a : file1) {
    auto found = byCode.find(textutil::ToUpper(a.first));
    if (found == byCode.end()) continue;
    for (size_t i : found->second) {
      const auto& b = file2[i];
      if (textutil::EqualsNoCase(a.second, b.second)) continue;
      CompareResultItem item;
      item.code = b.first;
      auto rec = records.find(b.first);
      if (rec == records.end()) {
        CDBPARAMETER r;
        if (!paramfile::FindCatalogueRecord(sys, b.first, r)) r.NUM.clear();
        rec = records.emplace(b.first, std::move(r)).first;
      }
      if (!rec->second.NUM.empty()) {
        item.name = rec->second.Name;
        item.unit = rec->second.GetUnitName();
      }
      item.value1 = a.second;
      item.value2 = b.second;
      results.push_back(std::move(item));
    }
  }
  return results;
}

}  // namespace paramcompare
