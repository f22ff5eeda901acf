#pragma once
#include <functional>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "CGroupsVal.h"
#include "IOConfigParam.h"

class CInterfaceModbusRtu;

// What the parameter editor, its files and its transfer dialogs work on:
// one drive's parameter catalogue (records by code, groups, the set values,
// ticks and current-value texts kept with them) and the drive access that
// reaches that drive. The serial program's settings object is one; the
// EtherCAT program gives one per selected slave.
//
// Records are handed out as copies; UpdateParameter changes the stored
// record in place.
class CParamTarget {
 public:
  virtual ~CParamTarget() = default;

  // Catalogue.
  virtual std::vector<CDBPARAMETER> GetParameterList() = 0;
  virtual int FindParameter(const std::string& code, CDBPARAMETER& out) = 0;
  // Runs fn on the record stored under code. A target may insert a default
  // record first for a code it does not hold, or do nothing for it.
  virtual void UpdateParameter(const std::string& code, const std::function<void(CDBPARAMETER&)>& fn) = 0;
  virtual std::vector<CGroupsVal> GetGroups() = 0;
  virtual std::vector<IOConfigParam> GetDiDefinitions() { return {}; }
  // Codes of the custom group, and reloading it from where it is kept.
  virtual std::vector<std::string> GetCustoms() { return {}; }
  virtual void ReloadCustomGroups() {}

  // Drive.
  virtual CInterfaceModbusRtu* GetDriveAccess() = 0;
  virtual int GetWordOrder() = 0;
  virtual bool IsConnected() = 0;
  // The drive reports that its protected parameters are open already.
  virtual bool FactoryPermissionReported() = 0;
  virtual int LinearDirectDrive() = 0;
  virtual int DirectDriveRotary() { return 0; }
  virtual int ModelCode() { return 0; }

  // Files.
  virtual std::string DatabaseName() = 0;
  // Starting folder of the parameter file dialogs (kept for the run).
  virtual std::string& DialogFolder() = 0;

  // What differs between the programs' editors.
  // The custom group (kept in the parameter database) is offered.
  virtual bool HasCustomGroups() { return false; }
  // Parameter files leave the unlock register P0500 out.
  virtual bool LeavesUnlockOutOfFiles() { return false; }
  // Read-and-save saves nothing unless every parameter was read (else only
  // what was read is saved).
  virtual bool SavesOnlyCompleteReads() { return true; }
  // Entries for parameters shown in hexadecimal are unsigned 32-bit
  // patterns (a sign or more bits are refused).
  virtual bool HexEntriesAreUnsigned32() { return false; }
  // The motor-parameter store after a write is an EtherCAT slave's: only 0
  // ends its wait early, and its progress window can be closed.
  virtual bool SlaveMotorStore() { return false; }
  // The caption of the command that sets the ticked rows to their factory
  // values.
  virtual std::string ResetTickedText() { return "重置勾选项"; }
  // The write dialog writes in list order (else P0512 and P1A00 first and
  // one DI function assignment of value 1 last).
  virtual bool WritesInListOrder() { return false; }
  // A file comparison that finds no difference keeps the rows of the one
  // before (else the list is emptied).
  virtual bool CompareKeepsRowsWhenEqual() { return false; }
  // The parameter editor's window closes.
  virtual void OnParameterEditorClosed() {}
};
