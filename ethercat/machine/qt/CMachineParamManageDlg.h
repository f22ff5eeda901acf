#pragma once
#include "CMachinePage.h"
#include <memory>

#include "CParamTransferEngine.h"
#include "MachineOperations.h"

class QCheckBox;
class QPushButton;

namespace ecat {

class CSysParam;

// The recipe page of the whole-machine window: exports every slave's
// values, read from the drives first, to a whole-machine recipe file;
// imports one (every value checked first) and on request writes it to the
// drives and restarts them; restarts all slaves.
class CMachineParamManageDlg : public CMachinePage {
  Q_OBJECT
 public:
  CMachineParamManageDlg(CSysParam& sys, QWidget* parent = nullptr);
  ~CMachineParamManageDlg() override;


  void OnExportRecipe();
  void ImportRecipe();
  void OnResetAllSlaves();

  QCheckBox* UpdateBeforeExport() const { return m_update; }
  QCheckBox* DownloadAfterImport() const { return m_download; }
  QCheckBox* RestartAfterDownload() const { return m_restart; }
  CParamTransferEngine& Engine() { return *m_pEngine; }

 private:
  // failures: the records of the read before it; their rows are left out.
  void ExportRecipe(const ModuleList& modules, const std::vector<CRWDataItem*>& failures);
  int Message(const QString& text);

  CSysParam& m_sys;
  std::unique_ptr<CParamTransferEngine> m_pEngine;
  QCheckBox* m_update = nullptr;
  QCheckBox* m_download = nullptr;
  QCheckBox* m_restart = nullptr;
};

}  // namespace ecat
