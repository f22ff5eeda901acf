#include "EcatSysParam.h"

#include <cmath>

#include "CNumberText.h"
#include "DataPrompts.h"
#include "common/ini/DataFolder.h"
#include "common/ini/FileErrorText.h"
#include "common/ini/IniProfile.h"
#include "ProtectedAccess.h"
#include "SerialSettingsRead.h"
#include "common/ini/ThreadLocale.h"

namespace ecat {

namespace {
// The [Database*] section of the thread's language; empty for others.
std::string DatabaseSection() {
  switch (tw::GetThreadLocale()) {
    case 2052: return "Database";
    case 1028: return "DatabaseT";
    case 1033: return "DatabaseE";
    default: return std::string();
  }
}
}  // namespace

CSysParam::CSysParam()
    : m_pGlobalModuleAgent(std::make_unique<CGlobalModuleAgent>()),
      m_pProjectModuleAgent(std::make_unique<CProjectModuleAgent>()) {}

CSysParam::~CSysParam() {
  SaveSettingsOrTell();
  SetMaster(nullptr);
  SetSelectedModule(nullptr);
  m_pProjectModuleAgent.reset();
  m_pGlobalModuleAgent.reset();
}

std::string CSysParam::GetExePath() const { return tw::ProgramFolder(); }

void CSysParam::LoadSettings() {
  // The data folder is RiriData/ beside the program unless a test moved it.
  std::string data = tw::DataFolder();
  m_strDictionaryFolder = data + "Devices/";
  m_strIniPath = data + "config.ini";
  ReadDatabaseName();
  ReadSerialSettings();
  m_bEnableReconnect = tw::GetPrivateProfileInt("Setting", "EnableReconnect", 1, m_strIniPath);
  m_bStartFactoryPermissions = tw::GetPrivateProfileInt("Setting", "StartFactoryPermissions", 0, m_strIniPath);
  // The parameter-user login texts are settings, empty unless set.
  m_strLoginUser = tw::GetPrivateProfileString("ParamUser", "User", "", m_strIniPath);
  m_strLoginPassword = tw::GetPrivateProfileString("ParamUser", "Password", "", m_strIniPath);
}

void CSysParam::ReadDatabaseName() {
  std::string section = DatabaseSection();
  if (section.empty()) return;
  m_strDatabaseName = tw::GetPrivateProfileString(section, "DSN", "", m_strIniPath);
}

void CSysParam::ReadSerialSettings() {
  m_settingsWarnings.clear();
  const SerialSettings serial = ReadSerialSettingsFile(m_strIniPath, m_settingsWarnings);
  m_nPortNumber = serial.port;
  m_nBaudRate = serial.baud;
  m_nStation = static_cast<uint8_t>(serial.station);
  m_strSerialFormat = serial.format;
}

bool CSysParam::SaveSettings() {
  if (m_strIniPath.empty()) return true;  // settings were never loaded
  // One save of config.ini; one that fails leaves it as it was.
  std::vector<tw::ProfileEntry> entries = {{"SerialPort", "ComNum", numtext::Format("%d", m_nPortNumber)},
                                           {"SerialPort", "ComBaud", numtext::Format("%d", m_nBaudRate)},
                                           {"SerialPort", "ModAddr", numtext::Format("%d", m_nStation)},
                                           {"SerialPort", "Protocol", m_strSerialFormat}};
  const std::string section = DatabaseSection();
  if (!section.empty()) entries.push_back({section, "DSN", m_strDatabaseName});
  m_nSaveError = tw::WritePrivateProfileStrings(entries, m_strIniPath);
  return m_nSaveError == 0;
}

void CSysParam::SaveSettingsOrTell() {
  if (!SaveSettings()) dataprompt::Show(nullptr, tw::SettingsWriteFailure(m_strIniPath, m_nSaveError));
}

std::shared_ptr<CInterfaceModbusRtu> CSysParam::GetMaster() const {
  std::lock_guard<std::mutex> g(m_ptrLock);
  return m_pMaster;
}

void CSysParam::SetMaster(std::shared_ptr<CInterfaceModbusRtu> master) {
  std::shared_ptr<CInterfaceModbusRtu> old;
  {
    std::lock_guard<std::mutex> g(m_ptrLock);
    old = std::move(m_pMaster);
    m_pMaster = std::move(master);
  }
  // The old master closes when its last user lets go, outside our lock.
}

std::shared_ptr<CProjectModule> CSysParam::GetSelectedModule() const {
  std::lock_guard<std::mutex> g(m_ptrLock);
  return m_pSelectedModule;
}

void CSysParam::SetSelectedModule(std::shared_ptr<CProjectModule> module) {
  std::shared_ptr<CProjectModule> old;
  std::lock_guard<std::mutex> g(m_ptrLock);
  old = std::move(m_pSelectedModule);
  m_pSelectedModule = std::move(module);
}

int CSysParam::ReadDeviceType() {
  auto master = GetMaster();
  int v = 0;
  if (master && master->ReadRegister16(m_nStation, 0x0A05, v, 1)) {
    m_nWordOrder = v;
  } else if (master && master->LastFailureSteppedAside()) {
    // Nothing was asked: nothing is known about the link.
    return 0;
  } else if (master && (master->LastFailureLostLink() || master->LastFailureTimedOut())) {
    // Gone or silent: the device type's tries would only wait longer.
    m_bConnected = 0;
    return 0;
  }
  if (master && master->ReadRegister16(m_nStation, 0x0100, v, 3)) {
    m_nDeviceType = v;
    m_bConnected = 1;
    return 1;
  }
  if (master && master->LastFailureSteppedAside()) return 0;
  m_bConnected = 0;
  return 0;
}

std::string CSysParam::GetParamRangeText(const std::string& code) const {
  auto module = GetSelectedModule();
  CGlobalVariable* v = module ? FindGlobalVariable(code, module->GetDictionary()) : nullptr;
  return v ? v->GetRangeText() : std::string();
}

int CSysParam::CheckParamRange(const std::string& code, double value, std::string& message) const {
  message.clear();
  auto module = GetSelectedModule();
  CGlobalVariable* v = module ? FindGlobalVariable(code, module->GetDictionary()) : nullptr;
  if (v == nullptr) return 1;
  double lo = v->RawToValue(v->m_llMin);
  double hi = v->RawToValue(v->m_llMax);
  // A text such as "nan" or "inf" is no value of any range.
  if (!std::isfinite(value) || value < lo || value > hi) {
    message = numtext::Format("%s超出设定范围[%s, %s]", v->GetName().c_str(), v->FormatValue(lo).c_str(),
                              v->FormatValue(hi).c_str());
    return 0;
  }
  return 1;
}

int GetDriveState(CSysParam& sys, int tries) {
  auto master = sys.GetMaster();
  int v = 0;
  if (!master || !master->ReadRegister16(sys.m_nStation, 0x2028, v, tries)) return 0;
  switch ((v >> 12) & 0x03) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    default: return 4;
  }
}

int IsEmergencyStop(CSysParam& sys, int tries) {
  auto master = sys.GetMaster();
  int v = 2;
  if (!master || !master->ReadRegister16(sys.m_nStation, 0x2002, v, tries)) return 0;
  return v != 0 ? 1 : 0;
}

int WriteUnlock(CSysParam& sys) {
  auto master = sys.GetMaster();
  if (!master) return 0;
  return master->WriteRegister16(sys.m_nStation, kProtectedAccessRegister, kProtectedAccessUnlockValue, 10) ? 1 : 0;
}

int IsPoleIdentifyFamily(CSysParam& sys) {
  auto master = sys.GetMaster();
  int v = 0;
  if (!master || !master->ReadRegister16(sys.m_nStation, 0x0100, v, 10)) return 0;
  return polerule::FamilyNeeds(polerule::EtherCATNeeds(false, true), static_cast<uint32_t>(v) & 0xFFFF) ? 1 : 0;
}

int IsLinearDirectDriveModel(CSysParam& sys) {
  // The device type's ten-thousands digit is the motor kind: 3 a linear
  // direct drive, 2 a rotary direct drive, 1 a servo motor. A slave that
  // does not answer is taken by its model's database.
  int type = 0;
  auto master = sys.GetMaster();
  if (!master || !master->ReadRegister16(sys.m_nStation, 0x0100, type, 1)) {
    auto module = sys.GetSelectedModule();
    const CGlobalVariable* v = module ? FindGlobalVariable("P0100", module->GetDictionary()) : nullptr;
    type = v ? static_cast<int>(v->m_llDefaultValue) : 0;
  }
  return type / 10000 == 3 ? 1 : 0;
}

polerule::Needs PoleNeeds(const CSysParam& sys) {
  return polerule::EtherCATNeeds(sys.m_bDirectDriveLinear != 0, sys.m_bPoleIdentification != 0);
}

int CheckPoleIdentification(CSysParam& sys) {
  const auto read = [&sys](uint16_t reg, uint32_t& value) {
    auto master = sys.GetMaster();
    int v = 0;
    if (!master || !master->ReadRegister16(sys.m_nStation, reg, v, 10)) return false;
    value = static_cast<uint32_t>(v);
    return true;
  };
  return polerule::Missing(PoleNeeds(sys), read) ? 1 : 0;
}

int AnyNeedsFactoryPassword(const std::vector<CProjectVariable*>& list) {
  for (const CProjectVariable* pv : list)
    if (pv && pv->m_pGlobalVariable && pv->m_pGlobalVariable->m_bIsNeedFactoryPassword) return 1;
  return 0;
}

std::string RemoveFileExtension(const std::string& name) {
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(0, p);
}

}  // namespace ecat
