#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CRWDataItem.h"
#include "MachineOperations.h"

namespace ecat {

// The group hierarchy of a dictionary: a group whose number has one
// character is at the top; a group is the child of another when its number
// is the other's plus exactly one character. Groups keep the dictionary's
// order at every level.
struct GroupNode {
  CVariableGroup* group = nullptr;
  std::vector<GroupNode> children;
};
std::vector<GroupNode> BuildGroupTree(const CGlobalModule& dictionary);

// The source variables of a copy: every variable of the module, in its
// order, whose group number is one of groupNumbers.
std::vector<CProjectVariable*> CopySourceVariables(const CProjectModule& source,
                                                   const std::set<std::string>& groupNumbers);

// The value a target variable takes from a source variable: the source's
// engineering value expressed in the target's entry (unchanged raw value
// when both entries scale alike). False with the reason when the target
// cannot hold it: out of its limits, not one of its options, or finer than
// its decimals.
bool ConvertForTarget(const CGlobalVariable& source, int64_t sourceRaw, const CGlobalVariable& target,
                      const CProjectModule& targetModule, int64_t& targetRaw, std::string& reason);

struct SlaveCopyRequest {
  std::shared_ptr<CProjectModule> source;
  std::vector<std::shared_ptr<CProjectModule>> targets;
  std::set<std::string> groupNumbers;
  bool writeToDrives = true;
  // After the writes every slave of the project restarts, the source and
  // the slaves not chosen as well (only with writeToDrives).
  bool restartSlaves = false;
};

struct SlaveCopyOutcome {
  bool readComplete = false;   // every source variable was read
  bool writeComplete = true;   // every target variable was written (or nothing was to be written)
  bool networkLost = false;
  std::vector<CRWDataItem> refused;  // target parameters that cannot hold the source's value
  std::vector<int> writtenStations;  // the targets that had variables to write
  size_t copied = 0;                 // target variables that took a value
  bool Complete() const { return readComplete && writeComplete && !networkLost && refused.empty(); }
};

// Reads the chosen groups from the source slave (after an unlock), gives
// each target's variable of the same code the converted value (a code the
// target lacks is skipped), and on request writes the targets (after an
// unlock each) and then restarts every slave of the project. Variables
// whose read failed are not copied; a read cut short by the network writes
// nothing and restarts nothing.
SlaveCopyOutcome CopySlaveParameters(CSysParam& sys, const SlaveCopyRequest& request, const TransferRunner& run);

}  // namespace ecat
