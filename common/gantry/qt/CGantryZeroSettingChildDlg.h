#pragma once
#include <atomic>
#include <functional>

#include "CGantryPage.h"
#include "GantryContext.h"

// Fifth step: the homing parameters of one axis (the method by its number
// only), downloaded when that axis is enabled, and a homing run reported
// by the page's watch, which keeps the homing mode alive.
class CGantryZeroSettingChildDlg : public CGantryPage {
  Q_OBJECT
 public:
  enum {
    IDD = 6889, IDC_METHOD = 6357, IDC_OFFSET_TYPE = 6574, IDC_ACC = 6771, IDC_HIGH = 6772, IDC_LOW = 6773,
    IDC_OFFSET = 6727, IDC_TIMEOUT = 6774, IDC_MASTER = 6895, IDC_SLAVE = 6896, IDC_ENABLE = 6704,
    IDC_HOMING = 6705, IDC_HELP = 6849,
  };
  CGantryZeroSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                             QWidget* parent = nullptr);
  ~CGantryZeroSettingChildDlg() override;
  // Busy while on, and while being switched on.
  int GetStepStatus() override { return m_bEnabled || Starting() ? 1 : 0; }
  bool Homing() const { return m_bHoming->load() != 0; }

 public slots:
  void OnEnable();
  void OnHoming();
  void OnReport(int code);

 private:
  // The settings of the master as the page opens; their fields are disabled
  // until the read's completion.
  void ReadParams();
  // After the checks: the typed settings, then their download and the servo.
  void SwitchOn(bool master);
  void SwitchedOn(bool master, const MotionTarget& t);
  void ShowOff();
  // The page's stops, each a command the drive must confirm (for the axis
  // switched on): the homing stop and the servo-off's writes one at a time.
  std::function<bool(int tries)> HomingStop() const;
  std::function<bool(int tries)> ServoOffStep(int step) const;
  // A stop the drive did not confirm: the page off as over a lost link, its
  // message once.
  void OnStopUnconfirmed();
  std::function<void(bool confirmed)> Unconfirmed();
  bool m_lostTold = false;  // the lost-link message shown since the axis went on
  GantryContext m_context;
  bool m_bMaster = true;
  bool m_startMaster = true;  // the axis of the start under way
  bool m_bEnabled = false;
  // Shared with the watch, which refers to nothing else of the page.
  std::shared_ptr<std::atomic<int>> m_bHoming = std::make_shared<std::atomic<int>>(0);
};
