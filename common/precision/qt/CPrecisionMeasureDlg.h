#pragma once
#include <QString>
#include <atomic>
#include <mutex>

#include "CPrecisionPage.h"
#include "MeasureDrive.h"
#include "MeasurementRun.h"

// The measurement page of the precision window, for the axis kind and the
// program of its target: servo on with the motion profile, homing, jogging,
// the feedback position, the point grid and the measurement runs.
class CPrecisionMeasureDlg : public CPrecisionPage {
  Q_OBJECT
 public:
  CPrecisionMeasureDlg(const PrecisionTarget& target, QWidget* parent = nullptr);
  ~CPrecisionMeasureDlg() override;

  bool ServoIsOn() const { return m_servo; }
  int RunMode() const { return m_run.mode.load(); }
  int CurrentPoint() const { return m_run.point.load(); }
  const precision::FeedbackScale& Scale() const { return m_scale; }

 private:
  void Build();
  void ShowValues();
  bool TakeValues();
  void OnRangeEdited(int id);
  void UpdateAccTimeLimit();
  void UpdateSpeedRange();
  void ApplyModeLayout();
  void OnServo();
  void ServoOffState();
  void OnHoming();
  void OnJog(int id, unsigned notification);
  void OnRunButton();
  void OnManual(int mode);
  void OnFinished(int mode, bool ok);
  void OnHomingResult(int result);
  void OnKeepAliveStopped(int code);
  void OnPosition(bool homed, bool ok, int32_t counts);
  void OnWriteLoadTravel();
  void OnSpeedJogSwitch();
  void SetRunLocked(bool locked);
  QString StepText(int label, int higher, bool arrived) const;
  precision::RunParams Params() const;
  void SetParams(const precision::RunParams& p);

  precision::MeasureForm m_form;
  precision::FeedbackScale m_scale;
  double m_start = -100, m_end = 100, m_interval = 20, m_overrun = 5, m_loadTravel = 10;
  int m_points = 11, m_speed = 20, m_accTime = 200, m_wait = 2000, m_cycles = 1, m_jogSpeed = 60;
  bool m_servo = false, m_homing = false, m_runFlag = false, m_speedJog = false;
  precision::RunState m_run;
  std::atomic<int> m_keepAlive{1};
  std::atomic<int> m_jogState{1};
  mutable std::mutex m_paramsLock;
  precision::RunParams m_params;
  std::unique_ptr<CThread> m_monitor, m_keeper, m_runner, m_jogger;
};
