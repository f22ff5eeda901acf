#pragma once
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CParamTransferEngine.h"
#include "MachineRecipe.h"

namespace ecat {

class CSysParam;

// How a whole-machine operation runs an engine: the windows show the
// progress and failure windows around it; headless it is Run.
using TransferRunner = std::function<void(CParamTransferEngine& engine, int direction)>;
TransferRunner HeadlessRunner();

// (station, code) of every record of an engine's last run.
std::set<std::pair<int, std::string>> FailedSet(const CParamTransferEngine& engine);

// One job per slave with its machine variables (the export's read and the
// recipe comparison's read).
void AddMachineJobs(CParamTransferEngine& engine, const ModuleList& modules);

// The stations of the modules, in project order.
std::vector<int> ModuleStations(const ModuleList& modules);
// 1 into register 0x2004 (software reset) of every slave of the project, in
// project order (10 tries each, the results not checked), on an engine's
// worker run by run.
void RestartAllSlaves(CSysParam& sys, const ModuleList& modules, const TransferRunner& run);

// What a writing step did.
struct WriteOutcome {
  bool complete = false;      // every listed variable was written
  bool networkLost = false;   // the run ended early
  size_t failures = 0;
  std::vector<int> stations;  // the stations that had variables to write
};
// Unlocks each slave and writes its checked variables (second mark), one
// job per slave in project order; with restartWhenComplete, every slave is
// reset after a run that wrote every variable.
WriteOutcome WriteSelectedToSlaves(CSysParam& sys, const ModuleList& modules, const TransferRunner& run,
                                   bool restartWhenComplete = false);

}  // namespace ecat
