#pragma once
#include <atomic>
#include <memory>
#include <optional>

#include "CMotionDialog.h"
#include "HomingModes.h"
#include "HomingSequence.h"

class CHomingPicture;
class QComboBox;
class QProgressBar;
class QPushButton;

// The homing dialog: the method chosen by its properties or its number,
// the homing speeds, acceleration, origin offset and search time written
// to the drive; servo on, homing start and stop with a worker that keeps
// the homing mode alive and reports the result, a fault, an emergency
// stop or a lost link. In parameter-only mode it only writes the values.
class CZeroDlg : public CMotionDialog {
  Q_OBJECT

 public:
  enum {
    IDD = 6152,
    IDC_ORIGIN = 6350, IDC_DIRECTION = 6351, IDC_LIMIT = 6352, IDC_FINISH = 6353, IDC_METHOD = 6357,
    IDC_PICTURE = 1620, IDC_ACCELERATION = 6771, IDC_HIGH = 6772, IDC_LOW = 6773, IDC_OFFSET = 6727,
    IDC_TIMEOUT = 6774, IDC_OFFSET_TYPE = 6574, IDC_SERVO = 6704, IDC_HOMING = 6705, IDC_WRITE = 6623,
    IDC_BUSY = 6515, IDC_SPEED_UNIT = 6568, IDC_LOW_UNIT = 6775, IDC_ACC_UNIT = 6776,
  };

  CZeroDlg(const MotionTarget& target, MotionForm form, QWidget* parent = nullptr, bool paramOnly = false);
  // A parameter-only dialog with its own method table and form.
  CZeroDlg(const MotionTarget& target, const HomingForm& homingForm, QWidget* parent);
  ~CZeroDlg() override;

  bool m_bParamOnly;
  HomingParams m_params;
  const HomingModeSelector& Selector() const { return m_selector; }
  CHomingPicture* Picture() const { return m_picture; }
  bool ServoOn() const { return m_bServoOn; }
  bool HomingRunning() const { return m_bHoming->load() != 0; }

 public slots:
  void OnServo();
  void OnHoming();
  virtual void OnWrite();
  void OnWorkerReport(int report);
  void OnStopUnconfirmed() override;

 protected:
  void OnInitDialog() override;
  void closeEvent(QCloseEvent* event) override;

 protected:
  bool CheckHomingParams();  // controls -> members, then the ranges
  // A copy of the chosen row, for work that may run after the window has gone.
  std::optional<HomingModeItem> CurrentRow() const;
  HomingForm m_homingForm;
  HomingModeSelector m_selector;

 private:
  void BuildLayout();
  void ShowLists();
  void OnPropertyChanged(int list, int index);
  void OnModeNumberChanged(int index);
  void TransferToControls();
  void EnableParamControls(bool on);
  void ShowServo(bool on);
  void ShowHoming(bool on);
  void StartThread();
  void SwitchOff();
  // The homing stop (0x302E := 0), which also ends the watch's result reads.
  std::function<bool(int tries)> HomingStop() const;

  QComboBox* m_lists[5] = {};
  CHomingPicture* m_picture = nullptr;
  QProgressBar* m_busy = nullptr;
  bool m_bServoOn = false;
  // Set by the commands once the start is written; shared with them, as
  // they may run after the window has gone.
  std::shared_ptr<std::atomic<int>> m_bHoming = std::make_shared<std::atomic<int>>(0);
  bool m_homingShown = false;  // what the homing button offers to stop
  bool m_closed = false, m_filling = false, m_inReport = false;
  bool m_lostTold = false;  // the lost-link message shown since the servo went on
};
