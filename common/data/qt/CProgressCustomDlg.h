#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class CInterfaceModbusRtu;
class CThread;
class QLabel;
class QProgressBar;

// Waits, modally (or, following a caller's poll, without blocking), for the drive to finish a long operation: a worker polls
// one 16-bit register until it reads the done or the failed value or the
// time limit passes, while the bar fills with the elapsed share of the limit.
// Result 1 when done; 2 on the failed value (after "操作失败"), a failed read
// or the time limit. The user cannot close it unless m_bClosable is set
// before it runs: then its close box ends it with 2.
class CProgressCustomDlg : public QDialog {
  Q_OBJECT

 public:
  enum { IDD = 6173, IDC_PROGRESS = 6096, IDC_TEXT = 6785 };

  // drive: the drive-access object to poll through; null takes the
  // program's settings object's.
  explicit CProgressCustomDlg(QWidget* parent = nullptr, CInterfaceModbusRtu* drive = nullptr);
  ~CProgressCustomDlg() override;

  int DoModal() { return exec(); }
  // Shows it without a poll of its own and without blocking its owner: the
  // caller's command queue polls and fills the bar, and hides or deletes
  // the window at the end. With m_bClosable its close box hides it and
  // calls m_onClosed, for the caller to end its poll.
  void ShowFollowing();
  std::function<void()> m_onClosed;

  QString m_strText;
  int m_nTimeLimit = 0;  // ms
  uint16_t m_nRegister = 0;
  int m_nDoneValue = -1;
  int m_nFailedValue = -1;
  bool m_bClosable = false;

  QProgressBar* ProgressBar() const { return m_progress; }

 public slots:
  // The worker's report: 2 progress (percent in lParam), 1 done, 0 failed
  // read or time limit, -1 failed value.
  void OnProgressMessage(int wParam, int lParam);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void OnInitDialog();
  void StopWorker();

  CInterfaceModbusRtu* m_pDrive;
  QProgressBar* m_progress;
  QLabel* m_text;
  std::unique_ptr<CThread> m_pThread;
  bool m_ending = false;
  bool m_following = false;
};

// Makes the data services show this dialog for their register polls.
void InstallProgressDialogRunner();
