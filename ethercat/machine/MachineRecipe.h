#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CProjectModule.h"
#include "CRWDataItem.h"
#include "common/ini/IniProfile.h"

namespace ecat {

class CSysParam;

using ModuleList = std::vector<std::shared_ptr<CProjectModule>>;

// The slaves of the project in project order (the scan's order). Holding
// the list keeps the modules and their dictionaries alive.
ModuleList ProjectModules(const CSysParam& sys);
// A slave's station: its module key read as a decimal number (-1 when the
// key is no number).
int ModuleStation(const CProjectModule& module);
// Whether a whole-machine list takes the variable: it has a definition
// that is not a factory-level parameter (ShowLevel 2).
bool IsMachineVariable(const CProjectVariable& variable);
// The slave's variables a whole-machine read takes, in dictionary order.
std::vector<CProjectVariable*> MachineVariables(const CProjectModule& module);

// The whole-machine recipe file (*.ras): GBK text, one section "[station-
// dictionary]" per slave with a dictionary, then one "code=value" line per
// machine variable, each line ended by a line feed. Values are the values
// to write in the entry's format: "0x%X" for hexadecimal parameters, else
// the value with the entry's decimals; option lists as their number.
// Rows of the variables in leaveOut (not read from their drive) are left
// out, so the file never holds a value that was not read.
std::string BuildRecipeText(const ModuleList& modules, const std::set<const CProjectVariable*>& leaveOut = {});
// The variables that failure records of a read name (station and code).
std::set<const CProjectVariable*> UnreadVariables(const ModuleList& modules, const std::vector<CRWDataItem*>& failures);
// Writes the text as GBK into a file beside the target and then renames it
// over the target, so a failed write leaves the old file as it was.
bool WriteRecipeFile(const std::string& path, const std::string& utf8Text);

// A recipe file read once, with the profile reading rules (sections found
// without regard to case, the first of two equal sections counts).
class CMachineRecipeFile {
 public:
  bool Load(const std::string& path);
  std::vector<std::string> ReadRecipeSectionNames() const;
  // key -> value, split at the first '=', both trimmed; entries without
  // '=' are left out; of two entries with one key the first counts.
  std::map<std::string, std::string> ReadRecipeSection(const std::string& section) const;
  // The section's entries as they stand, in file order.
  std::vector<std::string> ReadRecipeSectionEntries(const std::string& section) const;

 private:
  tw::CIniDocument m_doc;
};

// The slave a section is for: the text before the first '-' compared with
// the module keys without regard to case, or null.
std::shared_ptr<CProjectModule> FindSectionSlave(const ModuleList& modules, const std::string& section);

// A value text of the file converted with the entry: hexadecimal with "0x"
// for hexadecimal parameters, decimal otherwise. False with the reason when
// the text is no number of that kind.
bool ParseRecipeValue(const CGlobalVariable& entry, const std::string& text, int64_t& raw, std::string& reason);
// Whether a raw value lies inside the entry's limits (limits given by
// another parameter are that parameter's value to write in the module).
// pending (optional) holds values about to replace the variables' own.
bool RawInRange(const CGlobalVariable& entry, const CProjectModule& module, int64_t raw, std::string& reason,
                const std::map<const CProjectVariable*, int64_t>* pending = nullptr);

// What an import would do, found before the project changes: the value of
// each named variable and whether it is to be marked for writing, and every
// value that cannot be taken.
struct RecipeImportPlan {
  struct Assignment {
    std::shared_ptr<CProjectModule> module;
    CProjectVariable* variable = nullptr;
    int64_t raw = 0;
    bool mark = false;  // writable: both marks are set
  };
  std::vector<Assignment> assignments;
  std::vector<CRWDataItem> problems;  // result text: why the value is refused
};
RecipeImportPlan PlanRecipeImport(const CMachineRecipeFile& file, const ModuleList& modules);
// Puts the plan's values into the project and sets the marks it names.
void ApplyRecipeImport(const RecipeImportPlan& plan);

}  // namespace ecat
