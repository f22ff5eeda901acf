#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;

// The progress window of a long drive operation that the caller's command
// queue waits for: one line of text and a bar that the caller fills with the
// elapsed share of its time limit. It is shown without blocking its owner,
// and the caller hides or deletes it at the end. Enter and Escape do not
// close it; with m_bClosable set before it shows, its close box hides it and
// calls m_onClosed, for the caller to end its wait.
class CProgressCustomDlg : public QDialog {
  Q_OBJECT

 public:
  enum { IDD = 6173, IDC_PROGRESS = 6096, IDC_TEXT = 6785 };

  explicit CProgressCustomDlg(QWidget* parent = nullptr);

  // Shows m_strText and an empty bar, not modal.
  void ShowFollowing();

  QString m_strText;
  bool m_bClosable = false;
  std::function<void()> m_onClosed;

  QProgressBar* ProgressBar() const { return m_progress; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  QProgressBar* m_progress;
  QLabel* m_text;
};
