#pragma once
#include <QDialog>
#include <functional>

#include "CDriveWindow.h"
#include "IMotorParamInterface.h"
#include "MotorWindowContext.h"

class CMotorListCtrl;
class CThread;
class QCheckBox;
class QPushButton;

// The motor parameter dialog "电机参数设置": the motor parameters in a
// checkable list, motor files, upload and download of the checked rows,
// and in its linear form the motor setup wizard. CMtDlg and CMotorLineDlg
// are its two forms. Its drive work runs on the dialog's queue, one
// command at a time, the dialog disabled meanwhile.
class CMotorParamDlg : public QDialog, public IMotorParamInterface, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kListId = 1280, kSelectAllId = 1279, kSaveId = 6661, kOpenId = 6662, kUploadId = 6663,
                       kDownloadId = 6559, kWizardId = 6606;

  CMotorParamDlg(const MotorWindowContext& context, QWidget* parent = nullptr);
  ~CMotorParamDlg() override;

  void SetParamValue(unsigned row, int64_t raw) override;

  // Commands.
  void OnSelectAll();
  void OnOpen();
  void OnSave();
  void OnUpload();
  void OnDownload();
  void OnMotorSetup();
  // A click on a row's check box.
  void OnListClick(int row, int column);

  const MotorParamRows& Rows() const { return m_rows; }
  CMotorListCtrl* List() const { return m_list; }
  QPushButton* Button(int id) const;
  bool Busy() const { return m_busy; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void Refresh();
  void RowsChanged();
  std::string Lang(const std::string& key) const;
  // Drive work on the queue, the dialog disabled until then has run.
  void Run(std::function<void(CThread*)> work, std::function<void()> then = {});
  // After a linear download or the wizard's write: the ready wait and the
  // restart question.
  void ReadyAndRestart();
  void ShowRefused(const std::vector<std::string>& refused);
  void ShowNotHeld(const std::vector<std::string>& codes);
  // The rows without a value, read from the drive once the window opens.
  void ReadMissingValues();
  void OnMissingValuesRead(const MotorParamRows& rows);
  void ShowUploadResult(const motor::TransferResult& r);
  void ShowDownloadResult(const motor::TransferResult& r);

  MotorWindowContext m_c;
  MotorParamRows m_rows;
  CMotorListCtrl* m_list = nullptr;
  QCheckBox* m_selectAll = nullptr;
  std::map<int, QPushButton*> m_buttons;
  bool m_busy = false;
  bool m_openRead = false;
};

// The rotary motor's dialog (neither direct-drive choice).
class CMtDlg : public CMotorParamDlg {
  Q_OBJECT
 public:
  using CMotorParamDlg::CMotorParamDlg;
};

// The direct drive's dialog, with the motor setup wizard.
class CMotorLineDlg : public CMotorParamDlg {
  Q_OBJECT
 public:
  using CMotorParamDlg::CMotorParamDlg;
};
