#pragma once
#include <QDialog>
#include <memory>
#include <mutex>
#include <vector>

#include "CDBPARAMETER.h"
#include "ParamTransfer.h"

class CMyProgressCtrl;
class CParamTarget;
class CThread;
class QListWidget;

// Common part of the read and write dialogs: the transfer runs on a worker,
// the progress bar advances after each parameter, failures are listed, and
// the dialog closes itself when every parameter went through. It can be
// closed only through its close box (Enter and Escape are swallowed), which
// stops the worker before its next parameter.
class CParamTransferDlg : public QDialog {
  Q_OBJECT
 public:
  CParamTransferDlg(CParamTarget& sys, QWidget* parent);
  ~CParamTransferDlg() override;

  std::vector<CDBPARAMETER> m_records;  // filled by the caller

  // The outcome once the worker has ended.
  paramtransfer::Result GetResult() const {
    std::lock_guard<std::mutex> lock(m_resultLock);
    return m_result;
  }
  bool HasFinished() const { return m_finished; }
  QListWidget* FailureList() const { return m_failures; }
  CMyProgressCtrl* Progress() const { return m_progress; }

  int exec() override;

 public slots:
  void reject() override {}

 protected:
  virtual paramtransfer::Result Transfer(CThread* worker, const paramtransfer::Callbacks& callbacks) = 0;
  virtual QString FailureText(const CDBPARAMETER& record) const = 0;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void Build(const QSize& size, int progressId);

  CParamTarget& m_sys;

 private slots:
  void OnTransferDone(bool anyFailed);

 private:
  void StartWorker();
  void StopWorker();
  void WidenExtent();

  QListWidget* m_failures = nullptr;
  CMyProgressCtrl* m_progress = nullptr;
  std::unique_ptr<CThread> m_worker;
  mutable std::mutex m_resultLock;
  paramtransfer::Result m_result;
  bool m_finished = false;
};
