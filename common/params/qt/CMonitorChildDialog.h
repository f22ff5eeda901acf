#pragma once
#include <memory>
#include <string>

#include "CDriveWindow.h"
#include "CParaDisplay.h"
#include "TCard.h"

class CSysParam;
class QTableView;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class CMonitorModel;
class WatchedCodes;

// The monitor page of the function view: the monitoring group and its
// sub-groups in a tree, the parameters of the chosen group in a table with
// their current values. While the page is shown the watch pass of its queue
// re-reads the rows on screen, one try each: it reads the codes of a
// snapshot the page makes whenever the rows on screen change, and hands the
// texts back to the page, which stores them in the catalogue; a timer
// repaints the table five times a second.
class CMonitorChildDialog : public TCard, public CDriveWindow {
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
  bool IsPolling() const { return m_polling; }
  static constexpr int kPassRestMs = 110;
  // The rows on screen as the pass reads them (after a scroll, resize or
  // another group).
  void ReportVisibleRows();

  void OnSize(int sizeType, int width, int height) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void AddSubgroups(QTreeWidgetItem* item, const std::string& group);
  void OnTreeSelection();
  void OnTimer();

  void StartWatching();

  CSysParam& m_sys;
  CParaDisplay m_display;
  QTreeWidget* m_tree = nullptr;
  QTableView* m_table = nullptr;
  CMonitorModel* m_model = nullptr;
  QTreeWidgetItem* m_root = nullptr;
  QTreeWidgetItem* m_bold = nullptr;
  QTimer* m_timer = nullptr;
  std::shared_ptr<WatchedCodes> m_watched;  // the codes the pass reads
  bool m_polling = false;
};
