#pragma once
#include <atomic>
#include <memory>

#include "CMotionDialog.h"

class CJOGButton;

// The speed JOG: switch the servo on through the JOG command word and turn
// the motor forward or reverse for as long as a button is held. A worker
// rewrites the command word every 100 ms (the drive's keep-alive) and ends
// on a fault, an emergency stop or a lost link, which switch the dialog off.
class CSpeedJogDlg : public CMotionDialog {
  Q_OBJECT

 public:
  enum {
    IDD = 6110, IDC_SPEED = 6719, IDC_SPEED_RANGE = 6755, IDC_ACC = 6720, IDC_ACC_RANGE = 6812, IDC_SERVO = 6704,
    IDC_FORWARD = 6716, IDC_REVERSE = 6715,
  };

  CSpeedJogDlg(const MotionTarget& target, MotionForm form, QWidget* parent = nullptr);
  ~CSpeedJogDlg() override;

  bool ServoOn() const { return m_bServoOn; }
  // The state the drive was last put in by the window's commands.
  int JogState() const { return m_state->load(); }
  int SpeedLimit() const { return m_speedLimit; }

 public slots:
  void OnServo();
  void OnJog(unsigned wParam);
  void OnWorkerEnded(int code);
  // The servo-off after the watch found a stop (tries as given).
  std::function<bool(int tries)> SwitchOffStep() const;
  void OnStopUnconfirmed() override;

 protected:
  void OnInitDialog() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void AccelerationLimit();
  void SwitchOff();
  void ShowOn();
  void ShowOff();

  int m_speed = 60;
  int m_acc = 50;
  int m_speedLimit = 3000;
  // Shared with the commands, which may run after the window has gone.
  std::shared_ptr<std::atomic<int>> m_state = std::make_shared<std::atomic<int>>(0);
  bool m_bServoOn = false;
  bool m_closed = false;
  bool m_lostTold = false;  // the lost-link message shown since the servo went on
};
