#pragma once
#include "CMachinePage.h"
#include <vector>

#include "MachineCompare.h"

class CMachineReportModel;
class QComboBox;
class QTableView;

namespace ecat {

class CSysParam;

// The slave comparison page: both slaves are read from their drives, then
// the parameters whose values differ are listed.
class CParamCompareCurrentChildDlg : public CMachinePage {
  Q_OBJECT
 public:
  CParamCompareCurrentChildDlg(CSysParam& sys, QWidget* parent = nullptr);


  void OnCompare();
  QComboBox* First() const { return m_first; }
  QComboBox* Second() const { return m_second; }
  QTableView* List() const { return m_list; }
  QString CellText(int row, int column) const;
  int RowCount() const { return static_cast<int>(m_rows.size()); }

 private:
  // Reads the slave's compared variables; adds the failed reads to failed.
  void RefreshSlave(const std::shared_ptr<CProjectModule>& module, std::set<std::pair<int, std::string>>& failed);

  CSysParam& m_sys;
  ModuleList m_modules;
  std::vector<CCompareItem> m_rows;
  CMachineReportModel* m_model = nullptr;
  QComboBox* m_first = nullptr;
  QComboBox* m_second = nullptr;
  QTableView* m_list = nullptr;
};

}  // namespace ecat
