#pragma once
#include <string>
#include <utility>
#include <vector>

class CParamTarget;

// Comparison of two parameter text files, parameter by parameter, on the
// codes the current catalogue knows. Files only; the drive is not used.
struct CompareResultItem {
  std::string code, name, unit, value1, value2;
};

namespace paramcompare {

// (code, display text) pairs of a file in file order: lines whose code the
// catalogue does not hold are left out; each value is shown as the record
// shows it (option text, or the value with the record's decimals), so that
// two spellings of one value compare equal. A file that paramfile::ReadEntries
// refuses, or whose last line has no line end (it may be cut short), gives
// an empty list and false, with the reason naming the file in `why`.
bool ReadParamFile(CParamTarget& sys, const std::string& path, std::vector<std::pair<std::string, std::string>>& out,
                   std::string* why = nullptr);

// Every pair of equal codes (any letter case) whose texts differ (any letter
// case), in the order of file 1 then file 2; name and unit from the
// catalogue record of the code. Read-only parameters (monitor values) are
// left out.
std::vector<CompareResultItem> Compare(CParamTarget& sys, const std::vector<std::pair<std::string, std::string>>& file1,
                                       const std::vector<std::pair<std::string, std::string>>& file2);

}  // namespace paramcompare
