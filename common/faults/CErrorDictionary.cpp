#include "CErrorDictionary.h"

#include <filesystem>

#include "CSQLiteDatabase.h"
#include "DebugOutput.h"
#include "FaultCode.h"

const char* const CErrorDictionary::kCreateTablesSql =
    "CREATE TABLE IF NOT EXISTS Table_GlbError (Code TEXT, MainName TEXT, SubName TEXT, "
    "Cause TEXT, Detection TEXT, Remedy TEXT);"
    "CREATE TABLE IF NOT EXISTS Table_DeviceError (Code TEXT, Device TEXT);";

CErrorDictionary::~CErrorDictionary() {
  m_devices.clear();
  m_faults.clear();
}

void CErrorDictionary::LoadFaultDictionary(const std::string& path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  auto db = std::make_unique<CSQLiteDatabase>();
  std::string error;
  if (!db->Open(path, "", "", error)) return;
  if (!existed) db->Execute(kCreateTablesSql, error);

  std::unique_ptr<CAbstractRecordset> rs;
  if (db->Query("SELECT * FROM Table_DeviceError", error, rs)) {
    while (rs->Step()) {
      std::string key = tw::FaultKeyFromText(rs->GetString(0));
      if (key.empty()) continue;
      std::string device = rs->GetString(1);
      auto& entry = m_devices[device];
      if (!entry) entry = std::make_unique<CDeviceError>(device);
      entry->AddCode(key);
    }
    rs->Close();
  }

  if (db->Query("SELECT * FROM Table_GlbError", error, rs)) {
    while (rs->Step()) {
      std::string text = rs->GetString(0);
      std::string key = tw::FaultKeyFromText(text);
      int32_t level = 0;
      int32_t resettable = 0;
      if (!key.empty()) {
        uint32_t value = tw::FaultCodeValue(text);
        level = tw::FaultLevel(value);
        resettable = tw::FaultResettable(value) ? 1 : 0;
      }
      m_faults[key] = CGlbError(key, rs->GetString(1), rs->GetString(2), level, resettable,
                                rs->GetString(3), rs->GetString(4), rs->GetString(5));
      OutputDebugTrace(text + "\n");
    }
    rs->Close();
  }
  db->Close();
}

bool CErrorDictionary::FindByKey(const std::string& key, CGlbError& fault) const {
  fault.Code = key;
  auto it = m_faults.find(key);
  if (it == m_faults.end()) return false;
  fault.CopyFrom(it->second);
  return true;
}

bool CErrorDictionary::FindFault16(uint16_t code, CGlbError& fault) const {
  return FindByKey(tw::FaultKey16(code), fault);
}

bool CErrorDictionary::FindFault32(uint32_t code, CGlbError& fault) const {
  return FindByKey(tw::FaultKey32(code), fault);
}

void CErrorDictionary::GetDeviceNames(std::vector<std::string>& names) const {
  for (const auto& [name, device] : m_devices) {
    size_t b = name.find_first_not_of(" \t\r\n\v\f");
    if (b == std::string::npos) continue;
    size_t e = name.find_last_not_of(" \t\r\n\v\f");
    names.push_back(name.substr(b, e - b + 1));
  }
}

void CErrorDictionary::GetDeviceFaults(const std::string& device, std::vector<CGlbError>& faults) const {
  faults.clear();
  auto it = m_devices.find(device);
  if (it == m_devices.end()) return;
  for (const std::string& key : it->second->Codes) {
    auto f = m_faults.find(key);
    if (f != m_faults.end()) faults.push_back(f->second);
  }
}
