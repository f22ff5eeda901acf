#pragma once
#include <vector>

#include "CDriveWindow.h"
#include "FaultHistory.h"
#include "FaultScreenContext.h"
#include "TCard.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class CErrorHistoryModel;

// The fault-history page of the fault manager: the drive's last ten faults
// read on a worker, filtered by faults or warnings, the snapshot and the
// remedy of the selected one, the clear of the history in the drive (after
// a confirmation) and the CSV export.
class CErrorHistoryDlg : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 6131;

  CErrorHistoryDlg(const FaultScreenContext& context, QWidget* parent = nullptr);
  ~CErrorHistoryDlg() override;

  void OnQuery();
  void OnClear();
  void OnExport();
  void OnFilter(int choice);
  void OnSelect(int row);

  const std::vector<faulthistory::Entry>& Entries() const { return m_entries; }
  const std::vector<faulthistory::Entry>& Displayed() const { return m_displayed; }
  QTableView* List() const { return m_list; }
  QTableWidget* Snapshot() const { return m_snapshot; }
  QComboBox* FilterBox() const { return m_filter; }
  QPlainTextEdit* CauseEdit() const { return m_cause; }
  QPlainTextEdit* RemedyEdit() const { return m_remedy; }
  QPushButton* QueryButton() const { return m_query; }

 private:
  void ApplyFilter();
  void SetBusy(bool busy);

  FaultScreenContext m_context;
  bool m_extended = false;
  std::vector<faulthistory::Entry> m_entries, m_displayed;
  QTableView* m_list = nullptr;
  CErrorHistoryModel* m_model = nullptr;
  QPushButton* m_query = nullptr;
  QPushButton* m_clear = nullptr;
  QPushButton* m_export = nullptr;
  QComboBox* m_filter = nullptr;
  QTableWidget* m_snapshot = nullptr;
  QPlainTextEdit* m_cause = nullptr;
  QPlainTextEdit* m_detection = nullptr;
  QPlainTextEdit* m_remedy = nullptr;
};
