#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

namespace ecat {

// The progress window of a transfer run: which slave is being handled and
// how far its list has got. It closes when the worker reports that it is
// done, and only then; Enter and Escape do not close it. Its close box asks
// the run to stop and the window says that it is stopping; a run that has
// not ended kStopBoundMs after the stop was asked is said to be still
// running (the window stays responsive and closes when the run ends).
class CSlaveProgressDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kStopBoundMs = 5000;

  explicit CSlaveProgressDlg(QWidget* parent = nullptr, int stopBoundMs = kStopBoundMs);

  QLabel* Label() const { return m_label; }
  QProgressBar* Bar() const { return m_bar; }
  bool StopAsked() const { return m_stopAsked; }
  // The stop was asked for longer than its bound and the run goes on.
  bool StopOverdue() const { return m_stopOverdue; }

 public slots:
  // A negative percentage changes nothing.
  void OnProgress(int percent);
  void OnSlave(int station, int reading);
  // The worker is done: the window closes.
  void Finish();
  void reject() override {}

 signals:
  void stopRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnStopOverdue();

  QLabel* m_label = nullptr;
  QProgressBar* m_bar = nullptr;
  QTimer* m_stopBound = nullptr;
  bool m_stopAsked = false;
  bool m_stopOverdue = false;
};

}  // namespace ecat
