#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

namespace ecat {

// The progress window of a transfer run: which slave is being handled and
// how far its list has got. It closes when the worker is done; Enter and
// Escape do not close it, its close box asks the run to stop.
class CSlaveProgressDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSlaveProgressDlg(QWidget* parent = nullptr);

  QLabel* Label() const { return m_label; }
  QProgressBar* Bar() const { return m_bar; }

 public slots:
  // A negative percentage changes nothing.
  void OnProgress(int percent);
  void OnSlave(int station, int reading);
  // The worker is done: the window closes.
  void Finish() { done(QDialog::Accepted); }
  void reject() override {}

 signals:
  void stopRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* m_label = nullptr;
  QProgressBar* m_bar = nullptr;
};

}  // namespace ecat
