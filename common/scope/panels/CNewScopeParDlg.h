// The scope parameter panel: the scope-parameter list with check boxes,
// read from and written to the drive on the panel's queue while the window
// goes on; the list goes back to the view when the panel closes.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "CDBPARAMETER.h"
#include "CDriveWindow.h"
#include "ScopeDrive.h"
#include "ScopeParamList.h"

class QCheckBox;
class QPushButton;
class QTableWidget;

class CNewScopeParDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  CNewScopeParDlg(ScopeDrive drive, std::vector<CDBPARAMETER> list, QWidget* parent = nullptr);
  ~CNewScopeParDlg() override;
  void FillList();
  void OnReadParams();
  void OnWriteParams();
  void OnSelectAll(bool ticked);
  const std::vector<CDBPARAMETER>& List() const { return m_list; }
  QTableWidget* Table() const { return m_table; }
  // True while a read or write runs on the queue.
  bool IsBusy() const { return m_busy; }

 signals:
  // The panel's list, for the view's scope-parameter list.
  void ScopeParamsClosed(const std::vector<CDBPARAMETER>& list);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TellKey(const char* textKey, const char* captionKey, const QString& arg = {});
  std::vector<bool> Ticked() const;
  // Closes the panel when a close came during the exchange (true then).
  bool ClosePending();
  // Runs the exchange on the queue with a copy of the list, which replaces
  // the panel's list afterwards; then gets the outcome, unless a close that
  // came meanwhile closes the panel.
  void RunExchange(std::function<ScopeParamOutcome(std::vector<CDBPARAMETER>&)> exchange,
                   std::function<void(const ScopeParamOutcome&)> then);
  void EnableButtons(bool on);

  ScopeDrive m_drive;
  std::vector<CDBPARAMETER> m_list;
  QTableWidget* m_table = nullptr;
  QCheckBox* m_all = nullptr;
  QPushButton* m_read = nullptr;
  QPushButton* m_write = nullptr;
  bool m_busy = false;
  bool m_closeAfterWork = false;
};
