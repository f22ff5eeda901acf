// The scope parameter panel: the scope-parameter list with check boxes,
// read from and written to the drive on a worker while the window goes on;
// the list goes back to the view when the panel closes.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "CDBPARAMETER.h"
#include "ScopeDrive.h"
#include "ScopeParamList.h"

class CThread;
class QCheckBox;
class QPushButton;
class QTableWidget;

class CNewScopeParDlg : public QDialog {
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
  // True while a read or write runs on the worker.
  bool IsBusy() const { return m_busy; }
  // Replaceable for tests: message boxes.
  std::function<void(const QString& text, const QString& caption)> m_tell;

 signals:
  // The panel's list, for the view's scope-parameter list.
  void ScopeParamsClosed(const std::vector<CDBPARAMETER>& list);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Tell(const char* textKey, const char* captionKey, const QString& arg = {});
  std::vector<bool> Ticked() const;
  // Closes the panel when a close came during the exchange (true then).
  bool ClosePending();
  // Runs the exchange on the worker with a copy of the list, which replaces
  // the panel's list afterwards. False when the panel went away meanwhile.
  bool RunOnWorker(const std::function<ScopeParamOutcome(std::vector<CDBPARAMETER>&)>& exchange,
                   ScopeParamOutcome& out);

  ScopeDrive m_drive;
  std::vector<CDBPARAMETER> m_list;
  QTableWidget* m_table = nullptr;
  QCheckBox* m_all = nullptr;
  QPushButton* m_read = nullptr;
  QPushButton* m_write = nullptr;
  std::unique_ptr<CThread> m_work;
  bool m_busy = false;
  bool m_closeAfterWork = false;
};
