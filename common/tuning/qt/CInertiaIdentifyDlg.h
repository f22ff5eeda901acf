#pragma once
#include <memory>
#include <QDialog>

#include "InertiaWindowStops.h"
#include "TuneWindowSupport.h"

class CJOGButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// Offline inertia estimation ("惯量推定"): mode, maximum speed and
// acceleration, servo on, JOG by holding, estimate shown and downloaded.
class CInertiaIdentifyDlg : public QDialog, public CDriveWindow {
  Q_OBJECT
 public:
  // No drive command of the window queued or running, and every completion in.
  bool DriveIdle() const override { return CDriveWindow::DriveIdle() && m_work.Settled(); }
  explicit CInertiaIdentifyDlg(const TuneWindowContext& context, QWidget* parent = nullptr);
  ~CInertiaIdentifyDlg() override;

  void OnServo();
  void OnDownload();
  void OnJog(int direction, bool pressed);
  InertiaSession& Session() { return m_session; }
  QPushButton* ServoButton() const { return m_servo; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnReport(int msg, int64_t w, int64_t l);
  // False (and with tell a message) when a field holds no whole number of its kind.
  bool ReadControls(bool tell);
  void Refresh();
  // The start-up reads are in: the slider ranges and the speed caption.
  void ShowOpened(bool speedLimitFromDrive);

  QComboBox* m_mode;
  QGroupBox* m_speedGroup;
  QLineEdit *m_speed, *m_acc, *m_ratio;
  QSlider *m_speedSlider, *m_accSlider;
  QLabel* m_unit;
  QPushButton *m_servo, *m_download;
  CJOGButton *m_forward, *m_reverse;
  TuneWindowWork m_work{this, Commands()};
  // Held by the window's work, which may end after the window (Hold).
  std::shared_ptr<InertiaSession> m_sessionHold;
  InertiaSession& m_session;
  InertiaWindowStops m_stops{m_work, m_session,
                             [this](std::function<bool(int)> work, std::function<void()> tell, int tries) {
                               PostOwedThenTell(std::move(work), std::move(tell), tries);
                             },
                             [this] { Refresh(); }};
};
