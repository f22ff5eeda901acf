#include "MachineOperations.h"

#include "EcatSysParam.h"
#include "ProtectedAccess.h"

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

int UnlockStation(CSysParam& sys, int station) {
  auto master = sys.GetMaster();
  if (!master || station < 0) return 0;
  return master->WriteRegister16(static_cast<uint8_t>(station), kProtectedAccessRegister, kProtectedAccessUnlockValue,
                                 10);
}

void ResetStations(CSysParam& sys, const std::vector<int>& stations) {
  auto master = sys.GetMaster();
  if (!master) return;
  for (int station : stations)
    if (station >= 0) master->WriteRegister16(static_cast<uint8_t>(station), 0x2004, 1, 10);
}

void ResetAllSlaves(CSysParam& sys, const ModuleList& modules) {
  std::vector<int> stations;
  for (const auto& module : modules)
    if (module) stations.push_back(ModuleStation(*module));
  ResetStations(sys, stations);
}

WriteOutcome WriteSelectedToSlaves(CSysParam& sys, const ModuleList& modules, const TransferRunner& run) {
  WriteOutcome out;
  CParamTransferEngine engine(sys);
  engine.ClearJobs();
  for (const auto& module : modules) {
    if (!module) continue;
    const int station = ModuleStation(*module);
    UnlockStation(sys, station);
    std::vector<CProjectVariable*> list;
    for (CProjectVariable* v : module->m_Variables.m_array)
      if (v->m_nCheckMark) list.push_back(v);
    if (!list.empty()) out.stations.push_back(station);
    engine.AddSlaveJob(station, list);
  }
  run(engine, CParamTransferEngine::kWrite);
  out.complete = engine.IsComplete();
  out.networkLost = engine.WasNetworkLost();
  out.failures = engine.GetFailures().size();
  return out;
}

}  // namespace ecat
