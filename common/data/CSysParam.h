#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CADODataBase.h"
#include "CADORecordset.h"
#include "CDBPARAMETER.h"
#include "CGroupsVal.h"
#include "CModbusRTUOper.h"
#include "COscChanel.h"
#include "CParamTarget.h"
#include "ILinkContext.h"
#include "IOConfigParam.h"

class CModbusRTU2;

// Branding texts of setting.ini, section Setting.
struct CBrandingInfo {
  std::string Language;
  int ShowOwner = 0;
  std::string SoftwareDescription;
  std::string Version;
  int FontSize = 200;
  uint32_t FontColor = 0x00C0C0C0;  // COLORREF
  uint32_t BgColor = 0x00FFFFFF;    // COLORREF
  std::string SeriesName;
};

// The program's one settings and catalogue object: the drive link, the
// connection settings of config.ini, the branding of setting.ini, the
// parameter database and the catalogue loaded from it, and the drive state
// kept by the status poll.
//
// The catalogue (visible list, code map) is shared with worker threads that
// refresh values and texts in it; every access goes through the catalogue
// lock. Look-ups copy records out; in-place changes run under the lock
// (UpdateParameter, or hold CatalogueLock() around a walk of the list).
class CSysParam : public ILinkContext, public CParamTarget {
 public:
  CSysParam();
  ~CSysParam() override;
  CSysParam(const CSysParam&) = delete;
  CSysParam& operator=(const CSysParam&) = delete;

  // The settings object of the running program (the first one constructed).
  static CSysParam* Instance();

  // ILinkContext
  CModbusRTU2* GetMaster() override { return m_pModbus.get(); }
  int GetModAddr() override { return ModAddr; }
  int GetWordOrder() override { return m_nWordOrder.load(); }
  int GetLinearDirectDrive() override { return m_nLinearDirectDrive; }
  // The pole rule of this program (PoleRule.h) on drive, or on the drive
  // access when null: its reads alone (any thread), 1 when the caller must
  // stop. The question is the window's, asked on its thread after the drive
  // work; its yes opens the identification window (m_onPoleIdentify).
  int CheckPoleIdentification(CInterfaceModbusRtu* drive) override;
  bool PoleIdentificationMissing(CInterfaceModbusRtu* drive);

  // Settings and connection.
  void LoadSettings();
  int LoadAll();
  // What LoadAll does before it connects: the settings, the database and its
  // tables. -1 when the database did not open, 0 when a table did not load,
  // else 1. No drive is asked: the window's thread may call it, and the
  // connect follows on a worker.
  int LoadTables();
  // The connect of the last LoadAll: -1 when the database did not open
  // (no connect was tried), else what Connect returned.
  int LastLoadConnect() const { return m_nLoadConnect; }
  // Writes the serial settings and the database name to config.ini; 0 when
  // it failed (config.ini then stays as it was; SaveError() tells why).
  int SaveSettings();
  int SaveError() const { return m_nSaveError; }
  int Connect();
  // What OpenWhereADriveAnswers found on a port.
  enum class PortFound { kNotOpened, kNoDrive, kDrive };
  // Opens port `number` with these line settings and asks the device there
  // the read-only device query, the line held from the opening to its answer
  // or to the port's close: nothing is written to a device that has not
  // answered as a drive, not even an emergency stop clicked meanwhile (it
  // goes once the drive has answered, or finds the port closed). A device
  // that does not answer: the port is closed again. With more than one try,
  // each unanswered try closes the port and the next opens it again, so
  // that the line is never held longer than one try; a worker asked to quit
  // (CThread) makes no further try.
  PortFound OpenWhereADriveAnswers(int number, int baud, int parity, int stopBits, int tries = 1);
  static std::string GetExePath();
  // Parity (0 none, 1 odd, 2 even) and stop-bit code (0 one, 2 two) of a
  // line format text such as "8-N-2".
  static void ParseLineFormat(const std::string& protocol, int& parity, int& stopBits);
  void ReadBranding();
  void ReadSerialSettings();
  // Messages about config.ini refused by the last reading (a value, naming
  // its key and the file, or the whole file when it could not be read);
  // empty when all was sound. The program shows them at its start.
  const std::vector<std::string>& SettingsWarnings() const { return m_settingsWarnings; }
  void ReadDatabaseName();

  // Catalogue.
  int OpenDatabase();
  int UpgradeParameterSchema();
  int LoadParameterTable();
  int LoadGroupTable();
  int LoadCustomTable();
  int LoadOscChannelTable();
  void LoadIoConfig();

  // Look-ups and checks.
  int FindParameter(const std::string& code, CDBPARAMETER& out) override;
  int FindListedParameter(const std::string& code, CDBPARAMETER& out);
  // Find-or-add: runs fn on the record stored under code (a default record
  // is inserted first for a code the map does not hold), under the lock.
  void UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) override;
  std::string GetParamRangeText(const std::string& code);
  int CheckParamRange(const std::string& code, double value, std::string& message);
  void ClearParameterMarks();
  int ReadDeviceType();

  // Copies of the tables.
  std::vector<CDBPARAMETER> GetParameterList() override;
  std::vector<CGroupsVal> GetGroups() override;
  std::vector<std::string> GetCustoms() override;
  std::vector<COscChanel> GetOscChannels();
  std::vector<IOConfigParam> GetDiDefinitions() override;
  std::vector<IOConfigParam> GetDoDefinitions();
  size_t GetCodeMapSize();
  std::recursive_mutex& CatalogueLock() { return m_catalogueLock; }

  CInterfaceModbusRtu* GetDriveAccess() override { return &m_oper; }

  // CParamTarget: the parameter editor on the serial drive.
  bool IsConnected() override { return m_nConnected.load() != 0; }
  bool FactoryPermissionReported() override;
  int LinearDirectDrive() override { return m_nLinearDirectDrive; }
  int DirectDriveRotary() override { return m_nDirectDriveRotary; }
  int ModelCode() override { return m_nModelCode; }
  std::string DatabaseName() override { return m_strDSN; }
  std::string& DialogFolder() override { return m_strLastDialogFolder; }
  bool HasCustomGroups() override { return true; }
  void ReloadCustomGroups() override { LoadCustomTable(); }
  bool LeavesUnlockOutOfFiles() override { return true; }
  bool SavesOnlyCompleteReads() override { return false; }
  // Closing the editor drops every tick and set value.
  void OnParameterEditorClosed() override { ClearParameterMarks(); }
  CModbusRTUOper& GetOper() { return m_oper; }

  // Opens the pole-identification dialog (the main frame installs it).
  std::function<void()> m_onPoleIdentify;

  CADODataBase m_db;
  CADORecordset m_recordset;
  std::string m_strDeviceName;  // model entry chosen in the add-device dialog
  std::string m_strDSN;         // database file name under the devices folder
  std::string m_strText3, m_strText4;
  int m_nLinearDirectDrive = 0;
  int m_nDirectDriveRotary = 0;
  int m_nModelCode = 0;

  // Catalogue tables (guarded by CatalogueLock()).
  std::vector<CDBPARAMETER> m_paramList;
  std::map<std::string, CDBPARAMETER> m_paramMap;
  std::vector<CGroupsVal> m_groups;
  std::vector<std::string> m_customs;
  std::vector<COscChanel> m_oscChannels;

  int ComNum = 1;
  uint8_t ModAddr = 1;
  std::string Protocol = "8-N-2";
  int ComBaud = 57600;
  std::atomic<int> m_nConnected{0};
  std::string m_strConfigPath;
  std::string m_strDevicesFolder;
  std::string m_strLastDialogFolder;
  std::atomic<int> m_nDeviceType{0};
  std::atomic<int> m_nWordOrder{0};
  int EnableReconnect = 1;
  int StartFactoryPermissions = 0;
  CBrandingInfo m_branding;
  std::vector<IOConfigParam> m_diDefs, m_doDefs;

 private:
  std::vector<std::string> m_settingsWarnings;

  int LinkCheck();
  // One try of OpenWhereADriveAnswers.
  PortFound AskPortOnce(int number, int baud, int parity, int stopBits);
  const char* DatabaseSection() const;
  // The connect's link check went unanswered on the port now open: it is
  // asked once more when the drive is found there (ReadDeviceType).
  std::atomic<bool> m_linkCheckOwed{false};

  std::unique_ptr<CModbusRTU2> m_pModbus;
  CModbusRTUOper m_oper;
  std::string m_strDatabasePassword;
  std::recursive_mutex m_catalogueLock;
  int m_nLoadConnect = -1;
  int m_nSaveError = 0;
};
