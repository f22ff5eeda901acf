#pragma once
#include <QString>
#include <memory>

#include "CPrecisionPage.h"
#include "MeasureDrive.h"
#include "MeasurePass.h"
#include "MeasurementRun.h"

// The measurement page of the precision window, for the axis kind and the
// program of its target: servo on with the motion profile, homing, jogging,
// the feedback position, the point grid and the measurement runs. Its drive
// work is all on the page's command queue: the start-up reads and each
// button's commands in their turn, their results taken on in completions
// (a button whose commands are under way takes no click); the keep-alive,
// the speed JOG's word and the position poll as its repeating pass; the
// runs as presses that do that pass between their steps; the stops as
// must-run commands.
class CPrecisionMeasureDlg : public CPrecisionPage {
  Q_OBJECT
 public:
  CPrecisionMeasureDlg(const PrecisionTarget& target, QWidget* parent = nullptr);
  ~CPrecisionMeasureDlg() override;

  bool ServoIsOn() const { return m_servo; }
  int RunMode() const { return m_run->mode.load(); }
  int CurrentPoint() const { return m_run->point.load(); }
  bool RunShown() const { return m_runFlag; }
  const precision::FeedbackScale& Scale() const { return m_scale; }

 private:
  void Build();
  void ShowValues();
  bool TakeValues();
  void OnRangeEdited(int id);
  void UpdateAccTimeLimit();
  void UpdateSpeedRange();
  void ApplyModeLayout();
  // The controls that post drive commands before the servo is on: off
  // until the page's start-up reads are in.
  void SetReadyControls(bool on);
  void OnServo();
  void ServoOnState();
  void ServoOffState();
  void OnHoming();
  void OnJog(int id, unsigned notification);
  void OnRunButton();
  void StartRun(int mode, const precision::RunParams& p);
  void OnManual(int mode);
  void OnFinished(int mode, bool ok);
  void OnHomingResult(int result);
  // The keep-alive, JOG word and position pass on the page's queue.
  void StartPass();
  // A watch found that the axis must stop (MeasurePass's source and code).
  // stopSent: the pass has sent the JOG's servo-off and had its message shown.
  void OnWatchEnded(int code, bool stopSent = false);
  // A release or stop the drive did not confirm: the stop over a lost link.
  void OnStopUnconfirmed();
  std::function<void(bool confirmed)> Unconfirmed();
  // The run of `mode` as a press on the queue; a stop ends it at its next step.
  void PostRun(int mode, const precision::RunParams& p);
  void OnRunEnded(int seq, int mode);
  // write false: the servo-off has been sent already; the JOG's state only.
  void SpeedJogOff(std::function<void()> done = {}, bool write = true);
  static precision::MeasurePass::Reports ReportsFor(CPrecisionMeasureDlg* page, const Context& ctx,
                                                    const std::shared_ptr<precision::RunState>& run);
  void OnPosition(bool homed, bool ok, int32_t counts);
  void OnWriteLoadTravel();
  void OnSpeedJogSwitch();
  void SpeedJogOnState();
  void SetRunLocked(bool locked);
  QString StepText(int label, int higher, bool arrived) const;
  precision::RunParams Params() const;

  precision::MeasureForm m_form;
  precision::FeedbackScale m_scale;
  double m_start = -100, m_end = 100, m_interval = 20, m_overrun = 5, m_loadTravel = 10;
  int m_points = 11, m_speed = 20, m_accTime = 200, m_wait = 2000, m_cycles = 1, m_jogSpeed = 60;
  bool m_servo = false, m_homing = false, m_runFlag = false, m_speedJog = false;
  int m_runSeq = 0;  // the last run posted
  bool m_lostTold = false;  // the lost-link message shown since the servo or speed JOG went on
  // Shared with the queue's worker, which may still run a pass or a run's
  // last step while the page is destroyed. The pass is made once the scale
  // is read.
  std::shared_ptr<precision::RunState> m_run = std::make_shared<precision::RunState>();
  std::shared_ptr<precision::MeasurePass> m_pass;
};
