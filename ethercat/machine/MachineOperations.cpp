#include "MachineOperations.h"

#include "EcatSysParam.h"

namespace ecat {

TransferRunner HeadlessRunner() {
  return [](CParamTransferEngine& engine, int direction) { engine.Run(direction); };
}

std::set<std::pair<int, std::string>> FailedSet(const CParamTransferEngine& engine) {
  std::set<std::pair<int, std::string>> out;
  for (const CRWDataItem* item : engine.GetFailures()) out.emplace(item->m_nStation, item->m_strCode);
  return out;
}

void AddMachineJobs(CParamTransferEngine& engine, const ModuleList& modules) {
  for (const auto& module : modules)
    if (module) engine.AddSlaveJob(ModuleStation(*module), MachineVariables(*module));
}

std::vector<int> ModuleStations(const ModuleList& modules) {
  std::vector<int> stations;
  for (const auto& module : modules)
    if (module) stations.push_back(ModuleStation(*module));
  return stations;
}

void RestartAllSlaves(CSysParam& sys, const ModuleList& modules, const TransferRunner& run) {
  CParamTransferEngine engine(sys);
  engine.SetRestartAfter(ModuleStations(modules), false);
  run(engine, CParamTransferEngine::kWrite);
}

WriteOutcome WriteSelectedToSlaves(CSysParam& sys, const ModuleList& modules, const TransferRunner& run,
                                   bool restartWhenComplete) {
  WriteOutcome out;
  CParamTransferEngine engine(sys);
  engine.ClearJobs();
  for (const auto& module : modules) {
    if (!module) continue;
    const int station = ModuleStation(*module);
    std::vector<CProjectVariable*> list;
    for (CProjectVariable* v : module->m_Variables.m_array)
      if (v->m_nCheckMark) list.push_back(v);
    if (!list.empty()) out.stations.push_back(station);
    engine.AddSlaveJob(station, list, true);
  }
  if (restartWhenComplete) engine.SetRestartAfter(ModuleStations(modules), true);
  run(engine, CParamTransferEngine::kWrite);
  out.complete = engine.IsComplete();
  out.networkLost = engine.WasNetworkLost();
  out.failures = engine.GetFailures().size();
  return out;
}

}  // namespace ecat
