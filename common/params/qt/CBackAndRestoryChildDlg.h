#pragma once
#include <functional>
#include <string>
#include <vector>

#include "CDBPARAMETER.h"
#include "CDriveWindow.h"
#include "TCard.h"

class CMyProgressCtrl;
class CSysParam;
class QGroupBox;
class QPushButton;

// The backup and restore card of the function view: every parameter of the
// drive saved into a parameter text file, and such a file written back into
// the drive, each on the card's drive queue with progress while the card
// keeps running; closing the card stops the run at its next parameter.
// Both end with an honest result: what could not be read or written is
// listed, and an incomplete backup or a partial restore is told as such.
class CBackAndRestoryChildDlg : public TCard, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6902;
  enum Mode { kWriteAll = 0, kReadAll = 1 };

  explicit CBackAndRestoryChildDlg(CSysParam& sys, QWidget* parent = nullptr);
  ~CBackAndRestoryChildDlg() override;

  void OnBackup();
  void OnRestore();
  // Runs the mode's transfer on the card's queue; then, while the card
  // exists, takes its result and runs `then`.
  void RunOperation(int mode, std::function<void()> then);

  QPushButton* BackupButton() const { return m_backup; }
  QPushButton* RestoreButton() const { return m_restore; }
  CMyProgressCtrl* Progress() const { return m_progress; }
  // The value list of the last operation.
  const std::vector<CDBPARAMETER>& Values() const { return m_values; }
  // Codes that failed in the last operation (read, refused or not written).
  const std::vector<std::string>& FailedCodes() const { return m_failed; }

 private:
  void SetBusy(bool busy);

  CSysParam& m_sys;
  QGroupBox* m_group = nullptr;
  QPushButton* m_backup = nullptr;
  QPushButton* m_restore = nullptr;
  CMyProgressCtrl* m_progress = nullptr;
  std::vector<CDBPARAMETER> m_values;
  std::vector<std::string> m_failed;
  int m_mode = kWriteAll;
};
