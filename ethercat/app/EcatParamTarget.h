#pragma once
#include <memory>
#include <string>
#include <vector>

#include "CParamTarget.h"
#include "CEcatStationDrive.h"

namespace ecat {

class CSysParam;
class CGlobalVariable;
class CProjectModule;
class CProjectVariable;

// The parameter editor's target on the EtherCAT program: the selected
// slave's project module (its variables in module order, their dictionary
// entries, values to write, first and check marks and value texts) and the
// drive access addressed to the selected station.
//
// Records are made from a variable and its entry on every request; changes
// go back into the variable field by field (value to write, first mark,
// check mark, value text), so a worker storing a current-value text never
// undoes a value the user set in the meantime. Limits resolved from other
// parameters are never stored: the dictionary is shared by every slave of
// its model.
class EcatParamTarget : public CParamTarget {
 public:
  explicit EcatParamTarget(CSysParam& sys);

  // The record of a variable (its entry's definition, its values and marks).
  static CDBPARAMETER MakeRecord(const CProjectVariable& variable);
  static CDBPARAMETER MakeRecord(const CGlobalVariable& entry);

  std::vector<CDBPARAMETER> GetParameterList() override;
  int FindParameter(const std::string& code, CDBPARAMETER& out) override;
  // A code the slave does not have is left alone.
  void UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) override;
  std::vector<CGroupsVal> GetGroups() override;

  ::CInterfaceModbusRtu* GetDriveAccess() override { return &m_drive; }
  int GetWordOrder() override;
  bool IsConnected() override;
  bool FactoryPermissionReported() override;
  int LinearDirectDrive() override;

  std::string DatabaseName() override;
  std::string& DialogFolder() override;
  // A slave's hexadecimal registers hold 32-bit patterns.
  bool HexEntriesAreUnsigned32() override { return true; }
  bool SlaveMotorStore() override { return true; }
  std::string ResetTickedText() override { return "恢复勾选项"; }
  bool WritesInListOrder() override { return true; }
  bool CompareKeepsRowsWhenEqual() override { return true; }
  // The parameter-user login is asked again after the editor closed.
  void OnParameterEditorClosed() override;

  CSysParam& Sys() { return m_sys; }

 private:
  CSysParam& m_sys;
  ::CEcatStationDrive m_drive;  // the slave selected at each call
};

}  // namespace ecat
