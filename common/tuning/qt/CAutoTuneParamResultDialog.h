#pragma once
#include <QDialog>

#include "CDriveWindow.h"
#include "INotifyValueChange.h"
#include "TuneResult.h"

class CFuncodeLedCtrl;
class CWebWnd;
class QListWidget;
class QTableWidget;

// The tuning result table ("自调整结果"): the parameters of the groups of
// Tune.ini with their values before tuning, after tuning and by hand; the
// digit editor on the selected row writes a manual value into the drive;
// the help pane shows the selected parameter's help page. The editor's
// reads and writes go on the dialog's queue: a row click reads the row's
// value there and puts up the row's editor in the completion (the editor of
// the row before takes no steps meanwhile).
class CAutoTuneParamResultDialog : public QDialog, public CDriveWindow, public INotifyValueChange {
  Q_OBJECT
 public:
  CAutoTuneParamResultDialog(const TuneDrive& drive, const std::string& iniPath, QWidget* parent = nullptr);

  TuneResultTable& Table() { return m_table; }
  // Lists the rows of the selected group again.
  void OnGroupSelected();
  void OnRowClicked(int row);
  int OnValueChanged(const std::string& code, int32_t raw) override;
  QTableWidget* List() const { return m_list; }
  QListWidget* Groups() const { return m_groups; }
  CWebWnd* HelpPane() const { return m_help; }
  // The digit editor of the selected row (none until its value is read).
  CFuncodeLedCtrl* Editor() const { return m_editor; }
  void Redraw();

 private:
  // Replaces the editor by the clicked row's, showing value (the default
  // when negative: not read), once the editor shown has no step queued.
  void PutUpEditor(unsigned click, const std::string& code, long long value);

  TuneDrive m_drive;
  TuneResultTable m_table;
  std::vector<TuneResultItem*> m_rows;
  QListWidget* m_groups;
  QTableWidget* m_list;
  QWidget* m_editorHost;
  CWebWnd* m_help;
  CFuncodeLedCtrl* m_editor = nullptr;
  unsigned m_clicks = 0;  // the editor of the last row clicked is the one put up
};
