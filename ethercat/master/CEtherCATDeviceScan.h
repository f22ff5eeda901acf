#pragma once
#include <memory>
#include <string>
#include <vector>

namespace ecat {

class CSysParam;

// One row of the scan result.
struct ScannedSlave {
  int station = 0;
  int version = -1;  // version word as read (-1: none), or the chosen database's version
  int kind = 2;      // 0 database chosen, 1 no database fits, 2 not a device of ours
  std::string text;  // kind 0: the database file name
  std::string error; // kind 2: why the version word is missing, when known
  bool silent = false; // kind 2: the slave did not answer (timed out or gone), not a refusal
};

// The scan behind the scan dialog: which adapters lead to slaves, which
// slaves answer on the chosen one, and which parameter database fits each.
class CEtherCATDeviceScan {
 public:
  explicit CEtherCATDeviceScan(CSysParam* settings) : m_pSysParam(settings) {}

  // The descriptions, of those given, on which at least one slave answers.
  // Each is opened by a probe master of its own, which is closed again.
  // failures (optional) receives "description: reason" for each of the
  // others.
  static std::vector<std::string> ProbeAdapters(const std::vector<std::string>& descriptions,
                                                std::vector<std::string>* failures = nullptr);

  // The scan command on the selected adapter description (empty: none
  // selected). Returns the number of rows the list shows afterwards.
  int OnScan(const std::string& selectedDescription);
  // Why the last scan command found no slave (empty after a scan that did).
  const std::string& GetLastErrorText() const { return m_strLastError; }

  const std::vector<ScannedSlave>& GetResults() const { return m_Results; }
  const std::string& GetAdapterDescription() const { return m_strAdapterDescription; }

  static std::string GetSlaveDescription(const ScannedSlave& record);
  // The version of a database file, in tenths, by the one database-version
  // rule with this program's reading (tenths cut toward zero; a name without
  // "_" is its version text whole): "A_105.2.mdb" is 1052. False for a name
  // that names no version ("AB_C_105.0.mdb", "A_105.2x.mdb", "A.mdb").
  static bool FileVersion(const std::string& fileName, int* version);
  // Chooses the database of the folder (ending with a separator) that fits
  // the version word. A file whose name gives no version is never chosen.
  static void MatchParameterDatabase(ScannedSlave& record, int version, const std::string& folder);

 private:
  CSysParam* m_pSysParam;
  std::vector<ScannedSlave> m_Results;
  std::string m_strAdapterDescription;
  std::string m_strLastError;
};

// After a scan: clears both registries and builds one project module per
// slave with a chosen database, loading each database once. Returns the
// number of project modules built.
int BuildProjectFromScan(CSysParam& sys, const std::vector<ScannedSlave>& results);

}  // namespace ecat
