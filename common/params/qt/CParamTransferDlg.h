#pragma once
#include <QDialog>
#include <QSize>
#include <functional>
#include <vector>

#include "CDBPARAMETER.h"
#include "CDriveWindow.h"
#include "ParamTransfer.h"

class CMyProgressCtrl;
class CParamTarget;
class CThread;
class QListWidget;

// Common part of the read and write dialogs: the transfer runs as one
// command on the dialog's queue, the progress bar advances after each
// parameter, failures are listed, and the dialog closes itself when every
// parameter went through. It can be closed only through its close box
// (Enter and Escape are swallowed), which posts the stop: the transfer ends
// before its next parameter, and the dialog goes at once, waiting for
// nothing.
//
// Begin() shows it modal and returns at once: no event loop waits for the
// transfer. Ended() follows once the transfer is over and the dialog has
// been closed (by itself or by the user), with GetResult() final; the
// dialog then deletes itself. Deleted before (its owner going), the dialog
// stops the transfer the same way and says nothing.
class CParamTransferDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  CParamTransferDlg(CParamTarget& sys, QWidget* parent);
  ~CParamTransferDlg() override;

  std::vector<CDBPARAMETER> m_records;  // filled by the caller

  void Begin();

  // The outcome once the transfer has ended.
  const paramtransfer::Result& GetResult() const { return m_result; }
  // The transfer has ended (also after a stop).
  bool HasFinished() const { return m_finished; }
  QListWidget* FailureList() const { return m_failures; }
  CMyProgressCtrl* Progress() const { return m_progress; }

 signals:
  void Ended();

 public slots:
  void reject() override {}

 protected:
  // The transfer as the queue's worker runs it: it holds copies of what it
  // needs, never the dialog, and checks the worker's quit flag before each
  // parameter.
  using Transfer = std::function<paramtransfer::Result(CThread* worker, const paramtransfer::Callbacks& callbacks)>;
  virtual Transfer MakeTransfer() const = 0;
  virtual QString FailureText(const CDBPARAMETER& record) const = 0;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void Build(const QSize& size, int progressId);

  CParamTarget& m_sys;

 private:
  void OnTransferDone();
  void EndIfOver();
  void Place();
  void FitFailures();

  QListWidget* m_failures = nullptr;
  CMyProgressCtrl* m_progress = nullptr;
  QSize m_baseSize;
  paramtransfer::Result m_result;
  bool m_started = false;
  bool m_finished = false;
  bool m_closed = false;
  bool m_ended = false;
};
