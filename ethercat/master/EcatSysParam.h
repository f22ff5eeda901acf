// ecat::CSysParam lives in EcatSysParam.h: the main program has its own CSysParam.h.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CErrorDictionary.h"
#include "EcatInterfaceModbusRtu.h"
#include "CProjectModule.h"
#include "PoleRule.h"

namespace ecat {

// The EtherCAT program's settings object: the dictionary and project
// registries, the selected slave's project module, the master in service,
// the selected station and the settings of RiriData/config.ini.
//
// The master in service and the selected module are handed out as shared
// pointers: a scan replaces them, and a thread still working with the old
// ones keeps them alive until it lets go.
class CSysParam {
 public:
  CSysParam();
  ~CSysParam();
  CSysParam(const CSysParam&) = delete;
  CSysParam& operator=(const CSysParam&) = delete;

  void LoadSettings();
  void ReadDatabaseName();
  void ReadSerialSettings();
  // Writes the serial settings and the database name to config.ini; false
  // when it failed (config.ini then stays as it was; SaveError() tells why).
  bool SaveSettings();
  // The same, telling the user when config.ini could not be written.
  void SaveSettingsOrTell();
  int SaveError() const { return m_nSaveError; }
  // Messages about config.ini refused by the last reading (a value, naming
  // its key and the file, or the whole file when it could not be read);
  // empty when all was sound. The program shows them at its start.
  const std::vector<std::string>& SettingsWarnings() const { return m_settingsWarnings; }
  // The program folder, ending with a separator.
  std::string GetExePath() const;
  // Word order and device type of the selected slave; connected as they
  // were read, or not when they were not (a read that stepped aside,
  // EcStepAside, leaves the connected state as it was).
  int ReadDeviceType();
  std::string GetParamRangeText(const std::string& code) const;
  int CheckParamRange(const std::string& code, double value, std::string& message) const;

  std::shared_ptr<CInterfaceModbusRtu> GetMaster() const;
  void SetMaster(std::shared_ptr<CInterfaceModbusRtu> master);
  std::shared_ptr<CProjectModule> GetSelectedModule() const;
  void SetSelectedModule(std::shared_ptr<CProjectModule> module);

  std::unique_ptr<CGlobalModuleAgent> m_pGlobalModuleAgent;
  std::unique_ptr<CProjectModuleAgent> m_pProjectModuleAgent;
  std::string m_strDatabaseName;
  int m_bDirectDriveLinear = 0;
  int m_bPoleIdentification = 0;
  int m_nPortNumber = 1;
  uint8_t m_nStation = 1;
  std::string m_strSerialFormat = "8-N-2";
  int m_nBaudRate = 57600;
  int m_bConnected = 0;
  std::string m_strIniPath;
  std::string m_strDictionaryFolder;
  int m_nDeviceType = 0;
  int m_nWordOrder = 0;
  int m_bEnableReconnect = 1;
  int m_bStartFactoryPermissions = 0;
  int m_nDeviceModel = 0;
  uint8_t m_bNewPlatform = 0;
  std::string m_strRecipeFolder;
  int m_bMotion = 0;
  int m_nLastDriveState = 0;
  int m_nUnlockState = 0;
  std::string m_strCurrentFault;
  int m_bParamUserLogin = 0;
  // The drive series: 1 to 3 are the drives with three digital outputs.
  // Nothing sets it yet: the five-output pages are the ones in use.
  int m_nDriveSeries = 0;
  std::string m_strLoginUser;
  std::string m_strLoginPassword;
  CErrorDictionary m_ErrorDictionary;  // filled by the application at start-up

 private:
  mutable std::mutex m_ptrLock;  // guards only the two shared pointers
  int m_nSaveError = 0;
  std::vector<std::string> m_settingsWarnings;
  std::shared_ptr<CInterfaceModbusRtu> m_pMaster;
  std::shared_ptr<CProjectModule> m_pSelectedModule;
};

// Drive checks on the selected station through the master in service.
int GetDriveState(CSysParam& sys, int tries);
int IsEmergencyStop(CSysParam& sys, int tries);
int WriteUnlock(CSysParam& sys);
int IsPoleIdentifyFamily(CSysParam& sys);
// 1 when the selected slave's model is a linear direct drive (its device
// type, register 0x0100, read from the slave or else its database's default).
int IsLinearDirectDriveModel(CSysParam& sys);
// Which drives this program's pole rule (PoleRule.h) asks for the
// identification first: a linear direct drive always, else family 1 while
// the pole check is on.
polerule::Needs PoleNeeds(const CSysParam& sys);
// The rule on the selected slave, its reads alone (any thread); 1 when the
// caller must stop. The question is the window's, on its thread, its yes
// opening the pole identification (WindowHooks().openPoleIdentification).
int CheckPoleIdentification(CSysParam& sys);
int AnyNeedsFactoryPassword(const std::vector<CProjectVariable*>& list);
std::string RemoveFileExtension(const std::string& name);

}  // namespace ecat
