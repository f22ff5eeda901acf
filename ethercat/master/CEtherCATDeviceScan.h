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
};

// The scan behind the scan dialog: which adapters lead to slaves, which
// slaves answer on the chosen one, and which parameter database fits each.
class CEtherCATDeviceScan {
 public:
  explicit CEtherCATDeviceScan(CSysParam* settings) : m_pSysParam(settings) {}

  // The descriptions, of those given, on which at least one slave answers.
  // Each is opened by a probe master of its own, which is closed again.
  static std::vector<std::string> ProbeAdapters(const std::vector<std::string>& descriptions);

  // The scan command on the selected adapter description (empty: none
  // selected). Returns the number of rows the list shows afterwards.
  int OnScan(const std::string& selectedDescription);

  const std::vector<ScannedSlave>& GetResults() const { return m_Results; }
  const std::string& GetAdapterDescription() const { return m_strAdapterDescription; }

  static std::string GetSlaveDescription(const ScannedSlave& record);
  // Chooses the database of the folder (ending with a separator) that fits
  // the version word.
  static void MatchParameterDatabase(ScannedSlave& record, int version, const std::string& folder);

 private:
  CSysParam* m_pSysParam;
  std::vector<ScannedSlave> m_Results;
  std::string m_strAdapterDescription;
};

// After a scan: clears both registries and builds one project module per
// slave with a chosen database, loading each database once. Returns the
// number of project modules built.
int BuildProjectFromScan(CSysParam& sys, const std::vector<ScannedSlave>& results);

}  // namespace ecat
