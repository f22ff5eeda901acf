#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "CMotionDialog.h"
#include "PositionJogSequence.h"

class CJOGButton;
class CSingleWaveChart;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

// The position JOG: switch the servo on in the JOG mode, jog with two
// hold-to-run buttons, take the current position as travel limits, then
// run a set distance once or back and forth between them with a preview of
// the speed profile. A worker keeps the mode alive, reports the position
// and the end of a single run, and ends on a fault, an emergency stop or a
// lost link, which switch the dialog off.
class CPositionJog : public CMotionDialog {
  Q_OBJECT

 public:
  enum {
    IDD = 6804,
    IDC_USER_UNITS = 6789, IDC_COUNTS = 6790, IDC_JOG_SPEED = 6719, IDC_JOG_SPEED_RANGE = 6755,
    IDC_JOG_ACC = 6720, IDC_JOG_ACC_RANGE = 6812, IDC_SERVO = 6704, IDC_JOG_FORWARD = 6716,
    IDC_JOG_REVERSE = 6715, IDC_POSITIVE_SHOWN = 6791, IDC_POSITION_SHOWN = 6792, IDC_NEGATIVE_SHOWN = 6793,
    IDC_POSITIVE = 6721, IDC_POSITION = 6723, IDC_NEGATIVE = 6722, IDC_TAKE_POSITIVE = 6779,
    IDC_TAKE_NEGATIVE = 6780, IDC_DISTANCE_USER = 6714, IDC_DISTANCE = 6724, IDC_DISTANCE_UNIT = 6794,
    IDC_RUN_SPEED = 6711, IDC_RUN_SPEED_RANGE = 6756, IDC_RUN_ACC = 6712, IDC_RUN_ACC_RANGE = 6811,
    IDC_WAIT = 6713, IDC_PREVIEW = 6705, IDC_CHART = 6708, IDC_TRACK = 6398, IDC_MODE = 6357,
    IDC_POSITIVE_ICON = 6748, IDC_NEGATIVE_ICON = 6749, IDC_FORWARD = 6717, IDC_REVERSE = 6718, IDC_STOP = 6662,
  };

  CPositionJog(const MotionTarget& target, MotionForm form, QWidget* parent = nullptr);
  ~CPositionJog() override;

  bool ServoOn() const { return m_bServoOn; }
  bool Watching() const { return m_bWatch->load() != 0; }
  int64_t CurrentPosition() const { return m_position; }
  int64_t PositiveLimit() const { return m_positive; }
  int64_t NegativeLimit() const { return m_negative; }
  int64_t DistanceCounts() const { return m_distanceCounts; }
  const positionjog::Setup& Setup() const { return m_setup; }
  CSingleWaveChart* Chart() const { return m_chart; }

 public slots:
  virtual void OnServo();
  void OnJog(unsigned wParam);
  void OnTakeLimit(bool positive);
  void OnStart(bool forward);
  void OnStop();
  void OnPreview();
  void OnUnitSwitch();
  void OnPositionReport(int position);
  virtual void OnWorkerEnded(int code);
  void OnStopUnconfirmed() override;
  void OnFinished(unsigned value);

 protected:
  void OnInitDialog() override;
  void closeEvent(QCloseEvent* event) override;

 protected:
  void BuildLayout();
  void JogAccelerationLimit();
  void RunAccelerationLimit();
  bool ReadJog(int64_t& speed, int64_t& acc);
  bool ReadRun(positionjog::Run& run);
  bool ReadRunDistance(int64_t& counts);
  void ShowDistance();
  QString Shown(int64_t counts) const;
  virtual void EnableJogControls(bool on);
  void EnableRunControls(bool on);
  void ClearLimits();
  void ServoOffDisplay();
  void ShowServoOff();
  virtual void StartThread();
  // The position read and the switch-on list on the window's queue; then
  // on(false) after its message when the drive did not take it.
  void SwitchOnDrive(int64_t speed, int64_t acc, std::function<void(bool on)> on);
  bool SwitchedOn(int64_t speed, int64_t acc, int64_t position, const std::string& failure);
  void ShowSetup(const positionjog::Setup& s);
  // Servo on: the worker started, the button's text, the run controls.
  void ShowServoOn(const QString& text);
  void SetActive(bool on);

  positionjog::Setup m_setup;
  bool m_setupIn = false;  // the start-up read's completion has run
  int m_jogSpeed = 60;
  int m_jogAcc = 50;
  int64_t m_position = 0, m_positive = 0, m_negative = 0;
  int64_t m_distanceCounts = 0;
  QString m_distanceText;  // what the shown distance edit was given last
  bool m_userUnits = false;
  bool m_bServoOn = false;
  // Shared with the commands, which may run after the window has gone.
  std::shared_ptr<std::atomic<int>> m_bWatch = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> m_stopRequested = std::make_shared<std::atomic<bool>>(false);
  bool m_closed = false;
  bool m_lostTold = false;  // the lost-link message shown since the servo went on
  int m_servoRun = 0;  // moves on with each servo-off: a limit taken before is not shown
  bool m_taking[2] = {false, false};  // a limit being taken (negative, positive)
  CSingleWaveChart* m_chart = nullptr;
  QSlider* m_track = nullptr;
  QLabel *m_positiveIcon = nullptr, *m_negativeIcon = nullptr;
};
