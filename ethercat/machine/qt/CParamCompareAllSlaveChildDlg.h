#pragma once
#include "CMachinePage.h"
#include <vector>

#include "MachineCompare.h"

class CMachineReportModel;
class QLineEdit;
class QTableView;

namespace ecat {

class CSysParam;

// The recipe comparison page: all slaves are read from their drives, then
// every parameter whose value differs from a whole-machine recipe file is
// listed.
class CParamCompareAllSlaveChildDlg : public CMachinePage {
  Q_OBJECT
 public:
  CParamCompareAllSlaveChildDlg(CSysParam& sys, QWidget* parent = nullptr);


  void OnBrowse();
  void OnCompare();
  QLineEdit* PathEdit() const { return m_pathEdit; }
  QTableView* List() const { return m_list; }
  QString CellText(int row, int column) const;
  int RowCount() const { return static_cast<int>(m_rows.size()); }

 private:
  CSysParam& m_sys;
  QString m_strRecipePath;
  std::vector<CCompareRecipeItem> m_rows;
  ModuleList m_compared;  // keeps the rows' definitions alive
  CMachineReportModel* m_model = nullptr;
  QLineEdit* m_pathEdit = nullptr;
  QTableView* m_list = nullptr;
};

}  // namespace ecat
