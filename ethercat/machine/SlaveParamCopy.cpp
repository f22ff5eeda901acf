#include "SlaveParamCopy.h"

#include <cmath>

#include "EcatSysParam.h"

namespace ecat {

namespace {

void AddChildGroups(const CGlobalModule& dictionary, GroupNode& node) {
  const std::string& number = node.group->m_strNumber;
  for (CVariableGroup* g : dictionary.m_Groups.m_array)
    if (g->m_strNumber.size() == number.size() + 1 && g->m_strNumber.compare(0, number.size(), number) == 0) {
      node.children.push_back(GroupNode{g, {}});
      AddChildGroups(dictionary, node.children.back());
    }
}

bool SameScale(const CGlobalVariable& a, const CGlobalVariable& b) {
  return a.m_nDecimalPlaces == b.m_nDecimalPlaces && a.m_nShowType == b.m_nShowType;
}

}  // namespace

std::vector<GroupNode> BuildGroupTree(const CGlobalModule& dictionary) {
  std::vector<GroupNode> roots;
  for (CVariableGroup* g : dictionary.m_Groups.m_array)
    if (g->m_strNumber.size() == 1) {
      roots.push_back(GroupNode{g, {}});
      AddChildGroups(dictionary, roots.back());
    }
  return roots;
}

std::vector<CProjectVariable*> CopySourceVariables(const CProjectModule& source,
                                                   const std::set<std::string>& groupNumbers) {
  std::vector<CProjectVariable*> out;
  for (CProjectVariable* v : source.m_Variables.m_array)
    if (v->m_pGlobalVariable && groupNumbers.count(v->m_pGlobalVariable->GetGroupNo())) out.push_back(v);
  return out;
}

bool ConvertForTarget(const CGlobalVariable& source, int64_t sourceRaw, const CGlobalVariable& target,
                      const CProjectModule& targetModule, int64_t& targetRaw, std::string& reason) {
  const double value = source.RawToValue(sourceRaw);
  if (SameScale(source, target)) {
    targetRaw = sourceRaw;
  } else {
    targetRaw = target.ValueToRaw(value);
    const double back = target.RawToValue(targetRaw);
    if (std::fabs(back - value) > 1e-9 * std::max(1.0, std::fabs(value))) {
      reason = "目标精度不足: " + source.RawToText(sourceRaw);
      return false;
    }
  }
  if (target.m_nInput == 1 && target.m_Options.GetCount() > 0) {
    bool found = false;
    const auto option = static_cast<int64_t>(target.RawToValue(targetRaw));
    for (const CVariableItem* item : target.m_Options.m_array) found = found || item->m_nValue == option;
    if (!found) {
      reason = "目标无此选项: " + source.RawToText(sourceRaw);
      return false;
    }
  }
  std::string range;
  if (!RawInRange(target, targetModule, targetRaw, range)) {
    reason = source.RawToText(sourceRaw) + ": " + range;
    return false;
  }
  reason.clear();
  return true;
}

SlaveCopyOutcome CopySlaveParameters(CSysParam& sys, const SlaveCopyRequest& request, const TransferRunner& run) {
  SlaveCopyOutcome out;
  if (!request.source) return out;
  const int sourceStation = ModuleStation(*request.source);
  const std::vector<CProjectVariable*> sources = CopySourceVariables(*request.source, request.groupNumbers);

  std::set<std::pair<int, std::string>> unread;
  {
    CParamTransferEngine reader(sys);
    reader.AddSlaveJob(sourceStation, sources, true);
    run(reader, CParamTransferEngine::kRead);
    out.readComplete = reader.IsComplete();
    out.networkLost = reader.WasNetworkLost();
    unread = FailedSet(reader);
  }
  if (out.networkLost) {
    out.writeComplete = false;
    return out;
  }

  CParamTransferEngine writer(sys);
  for (const auto& target : request.targets) {
    if (!target || target == request.source) continue;
    const int station = ModuleStation(*target);
    std::vector<CProjectVariable*> job;
    for (CProjectVariable* sv : sources) {
      const CGlobalVariable* se = sv->m_pGlobalVariable;
      if (se->m_nShowType == 4 || se->m_nRW == 2) continue;
      if (unread.count({sourceStation, se->GetCode()})) continue;
      // A code the target's dictionary lacks is skipped.
      CProjectVariable* tv = FindProjectVariable(sv->m_strCode, target.get());
      if (tv == nullptr || tv->m_pGlobalVariable == nullptr) continue;
      int64_t raw = 0;
      std::string reason;
      if (!ConvertForTarget(*se, sv->m_llValueToWrite, *tv->m_pGlobalVariable, *target, raw, reason)) {
        const CGlobalVariable& te = *tv->m_pGlobalVariable;
        out.refused.push_back(CRWDataItem{station, te.m_nAddress, te.GetCode(), te.GetName(), reason});
        continue;
      }
      tv->m_llValueToWrite = raw;
      ++out.copied;
      job.push_back(tv);
    }
    if (!job.empty()) out.writtenStations.push_back(station);
    writer.AddSlaveJob(station, job, request.writeToDrives);
  }
  if (!request.writeToDrives) {
    out.writtenStations.clear();
    return out;
  }
  if (request.restartSlaves) writer.SetRestartAfter(ModuleStations(ProjectModules(sys)), false);
  run(writer, CParamTransferEngine::kWrite);
  out.writeComplete = writer.IsComplete();
  out.networkLost = writer.WasNetworkLost();
  return out;
}

}  // namespace ecat
