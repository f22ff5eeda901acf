#pragma once
#include <QDialog>
#include <vector>

#include "CRWDataItem.h"

class CMachineReportModel;
class QTableView;

namespace ecat {

// The failure window: one row per parameter that could not be moved, with
// its station, code, name and what went wrong.
class CTranslateFailedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CTranslateFailedDialog(QWidget* parent = nullptr);

  void AddRecord(const CRWDataItem& item) { m_records.push_back(item); }
  int exec() override;

  QTableView* List() const { return m_list; }
  // The texts of a row as the list shows them.
  QString CellText(int row, int column) const;
  int RowCount() const { return static_cast<int>(m_records.size()); }

 private:
  void FitReasons();

  std::vector<CRWDataItem> m_records;
  CMachineReportModel* m_model = nullptr;
  QTableView* m_list = nullptr;
};

}  // namespace ecat
