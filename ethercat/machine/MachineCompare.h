#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MachineOperations.h"

namespace ecat {

// One parameter whose values differ between two slaves.
class CCompareItem {
 public:
  std::string m_strCode;
  std::string m_strName;
  std::string m_strValue1;
  std::string m_strValue2;
};

// One parameter of one slave whose recipe value differs from the drive's.
class CCompareRecipeItem {
 public:
  std::string m_strStation;  // the station part of the section name
  std::string m_strCurrent;
  std::string m_strRecipe;
  const CGlobalVariable* m_pDefinition = nullptr;
};

// The job of a slave comparison's read: every variable with a definition
// that is neither hidden (ShowType 4) nor factory-level (ShowLevel 2).
std::vector<CProjectVariable*> CompareVariables(const CProjectModule& module);

// The rows of a two-slave comparison, in the first slave's order: the
// writable, shown, non-factory parameters of the first slave that the
// second has too and whose engineering values differ (each slave's value
// taken through its own entry, so slaves of different models compare by
// what the values mean). failed: (station, code) of the reads that failed;
// those parameters are left out, as their values are not the drives'.
std::vector<CCompareItem> CompareSlaves(const CProjectModule& first, const CProjectModule& second,
                                        const std::set<std::pair<int, std::string>>& failed);

// The rows of a recipe comparison, slave by slave in file order. Every
// variable the recipe names takes the recipe's value as its value to write;
// a text that is no number of its kind leaves the variable as it is and
// shows as it stands in the file; a failed read lists the parameter with
// "--" as its current value. Read-only variables are compared and taken
// like the others (only the factory-level ones are never listed).
std::vector<CCompareRecipeItem> CompareRecipe(const CMachineRecipeFile& file, const ModuleList& modules,
                                              const std::set<std::pair<int, std::string>>& failed);

}  // namespace ecat
