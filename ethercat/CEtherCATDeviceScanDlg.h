#pragma once
#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "CDriveWindow.h"
#include "CEtherCATDeviceScan.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace ecat {

class CSysParam;

// Rows of the slave list, supplied on demand from the scan results.
class CScannedSlaveModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CScannedSlaveModel(const std::vector<ScannedSlave>* rows, QObject* parent = nullptr)
      : QAbstractTableModel(parent), m_pRows(rows) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Sets the number of rows shown; the list never shows more rows than results.
  void SetItemCount(int count);

 private:
  const std::vector<ScannedSlave>* m_pRows;
  int m_nCount = 0;
};

// The scan dialog: offers the adapters on which a slave answers, scans the
// chosen one and lists each slave with the database chosen for it. The
// adapters' probe (as the dialog opens) and the scan run on the dialog's
// queue; the scan and OK buttons are disabled until they are over.
class CEtherCATDeviceScanDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  using AdapterSource = std::function<std::vector<std::string>()>;
  // The environment setting that names the adapter to preselect (its name
  // or description), as the script that sets up a simulated segment does.
  static constexpr char kAdapterVariable[] = "TW_ECAT_ADAPTER";

  // adapters: where the adapter descriptions come from (by default every
  // adapter the packet-capture layer lists).
  explicit CEtherCATDeviceScanDlg(CSysParam* settings, QWidget* parent = nullptr, AdapterSource adapters = {});

  const std::vector<ScannedSlave>& GetResults() const { return m_Scan.GetResults(); }
  std::string GetAdapterDescription() const { return m_Scan.GetAdapterDescription(); }

  QComboBox* AdapterCombo() const { return m_pAdapters; }
  QTableView* SlaveList() const { return m_pList; }
  QPushButton* ScanButton() const { return m_pScan; }
  QPushButton* OkButton() const { return m_pOk; }
  // Why no adapter is offered or the last scan found no slave (hidden when
  // there is nothing to tell).
  QLabel* ReasonLabel() const { return m_pReason; }

 public slots:
  // Scans the adapter chosen; asked while the adapters are still probed, it
  // runs once they are offered.
  void OnScan();

 private:
  void OnInitDialog(const AdapterSource& adapters);
  void ShowAdapters(const std::vector<std::string>& offered, const std::vector<std::string>& failures);
  void PreselectAdapter(const std::vector<std::string>& failures);
  void EnableCommands(bool on);

  CSysParam* m_pSettings;
  CEtherCATDeviceScan m_Scan;
  bool m_bProbing = false;
  bool m_bScanning = false;
  bool m_bScanAsked = false;
  QPushButton* m_pOk = nullptr;
  QComboBox* m_pAdapters = nullptr;
  QPushButton* m_pScan = nullptr;
  QTableView* m_pList = nullptr;
  QLabel* m_pReason = nullptr;
  CScannedSlaveModel* m_pModel = nullptr;
};

}  // namespace ecat
