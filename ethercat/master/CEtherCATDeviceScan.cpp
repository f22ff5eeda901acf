#include "CEtherCATDeviceScan.h"

#include <dirent.h>
#include <strings.h>

#include "CECATMaster.h"
#include "CNumberText.h"
#include "DatabaseVersion.h"
#include "EcatSysParam.h"

namespace ecat {

std::vector<std::string> CEtherCATDeviceScan::ProbeAdapters(const std::vector<std::string>& descriptions,
                                                            std::vector<std::string>* failures) {
  std::vector<std::string> found;
  if (failures != nullptr) failures->clear();
  for (const std::string& d : descriptions) {
    CECATMaster probe(d);
    if (probe.OpenNetwork()) {
      found.push_back(d);
      probe.ClosePort();
    } else if (failures != nullptr) {
      failures->push_back(d + ": " + probe.GetLastErrorText());
    }
  }
  return found;
}

int CEtherCATDeviceScan::OnScan(const std::string& selectedDescription) {
  if (m_pSysParam != nullptr) {
    auto inService = m_pSysParam->GetMaster();
    if (inService && inService->IsPortOpen()) inService->ClosePort();
  }
  m_Results.clear();
  m_strLastError.clear();
  if (selectedDescription.empty()) return 0;
  auto master = std::make_unique<CECATMaster>(selectedDescription, m_pSysParam);
  if (!master->OpenNetwork()) {
    m_strLastError = master->GetLastErrorText();
    return 0;
  }
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::string> errors;
  std::vector<int> silent;
  ScanSlaves(pairs, master.get(), &errors, &silent);
  std::string folder = m_pSysParam ? m_pSysParam->m_strDictionaryFolder : std::string();
  for (size_t i = 0; i < pairs.size(); ++i) {
    ScannedSlave r;
    r.station = pairs[i].first;
    r.version = pairs[i].second;
    MatchParameterDatabase(r, r.version, folder);
    if (r.kind == 2 && i < errors.size()) r.error = errors[i];
    if (r.kind == 2 && i < silent.size()) r.silent = silent[i] != 0;
    m_Results.push_back(r);
  }
  m_strAdapterDescription = selectedDescription;
  master->ClosePort();
  master.reset();
  return static_cast<int>(m_Results.size());
}

std::string CEtherCATDeviceScan::GetSlaveDescription(const ScannedSlave& record) {
  switch (record.kind) {
    case 0: return record.text;
    case 1: return numtext::Format("调试软件未集成软件版本：%s， 请联系厂家人员",
                                   numtext::Format("%.1f", record.version / 10.0).c_str());
    default:
      // A drive that did not answer at all is not taken for another maker's.
      if (record.silent) return record.error.empty() ? std::string("从站未应答") : "从站未应答（" + record.error + "）";
      return record.error.empty() ? std::string("非我司设备") : "非我司设备（" + record.error + "）";
  }
}

bool CEtherCATDeviceScan::FileVersion(const std::string& fileName, int* version) {
  return dbversion::VersionOf(fileName, dbversion::EtherCATReading(), version);
}

void CEtherCATDeviceScan::MatchParameterDatabase(ScannedSlave& record, int version, const std::string& folder) {
  if (version == -1) {
    record.kind = 2;
    return;
  }
  record.kind = 1;
  int best = 255;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".mdb") != 0) continue;
    int fileVersion = 0;
    if (!FileVersion(name, &fileVersion)) continue;
    if (version / 1000 != fileVersion / 1000) continue;
    int diff = version - fileVersion;
    if (diff >= 0 && diff < best) {
      record.version = fileVersion;
      record.text = name;
      record.kind = 0;
      best = diff;
    }
  }
  closedir(dir);
}

int BuildProjectFromScan(CSysParam& sys, const std::vector<ScannedSlave>& results) {
  // Dropping the selection first: the old modules live on only while some
  // thread still holds them.
  sys.SetSelectedModule(nullptr);
  sys.m_pProjectModuleAgent->Clear();
  sys.m_pGlobalModuleAgent->Clear();
  int built = 0;
  for (const ScannedSlave& r : results) {
    if (r.kind != 0) continue;
    auto dictionary = sys.m_pGlobalModuleAgent->Find(r.text);
    if (!dictionary) {
      dictionary = LoadGlobalModule(r.text, sys.m_strDictionaryFolder + r.text);
      if (!dictionary) continue;
      RegisterGlobalModule(dictionary, sys.m_pGlobalModuleAgent.get());
    }
    auto module = BuildProjectModule(dictionary, numtext::Format("%d", r.station));
    if (module && sys.m_pProjectModuleAgent->Add(module)) ++built;
  }
  return built;
}

}  // namespace ecat
