#pragma once
#include <memory>
#include <string>

#include "CParaDisplay.h"
#include "TCard.h"

class CSysParam;
class CThread;
class QTableView;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class CMonitorModel;

// The monitor page of the function view: the monitoring group and its
// sub-groups in a tree, the parameters of the chosen group in a table with
// their current values. A worker re-reads the rows on screen, one try each,
// and a timer repaints the table five times a second.
class CMonitorChildDialog : public TCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6871;
  static constexpr const char* kMonitorGroup = "17";
  static constexpr int kRepaintMs = 200;

  explicit CMonitorChildDialog(CSysParam& sys, QWidget* parent = nullptr);
  ~CMonitorChildDialog() override;

  void OnInitDialog();
  void ShowGroup(const std::string& group);

  QTreeWidget* Tree() const { return m_tree; }
  QTableView* Table() const { return m_table; }
  CParaDisplay& Display() { return m_display; }
  bool IsPolling() const { return m_worker != nullptr; }
  // The rows on screen as the worker sees them (after a scroll or resize).
  void ReportVisibleRows();

  void OnSize(int sizeType, int width, int height) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void AddSubgroups(QTreeWidgetItem* item, const std::string& group);
  void OnTreeSelection();
  void OnTimer();
  void StartWorker();
  void StopWorker();

  CSysParam& m_sys;
  CParaDisplay m_display;
  QTreeWidget* m_tree = nullptr;
  QTableView* m_table = nullptr;
  CMonitorModel* m_model = nullptr;
  QTreeWidgetItem* m_root = nullptr;
  QTreeWidgetItem* m_bold = nullptr;
  QTimer* m_timer = nullptr;
  std::unique_ptr<CThread> m_worker;
};
