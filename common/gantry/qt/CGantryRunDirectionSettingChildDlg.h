#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "CGantryPage.h"
#include "GantryContext.h"

// Third step: the run direction of each axis, and a hold-to-run JOG of one
// axis at a chosen speed to compare the directions. The watch on the page's
// queue watches the master (fault, emergency stop, link) and keeps the
// target's JOG word.
class CGantryRunDirectionSettingChildDlg : public CGantryPage {
  Q_OBJECT
 public:
  enum {
    IDD = 6891, IDC_MASTER = 6895, IDC_SLAVE = 6896, IDC_SPEED = 6719, IDC_MASTER_DIRECTION = 6350,
    IDC_SLAVE_DIRECTION = 6351, IDC_WRITE_MASTER = 6559, IDC_WRITE_SLAVE = 6560, IDC_ENABLE = 6704,
    IDC_FORWARD = 6716, IDC_REVERSE = 6715,
  };
  CGantryRunDirectionSettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                                     QWidget* parent = nullptr);
  ~CGantryRunDirectionSettingChildDlg() override;
  // Busy while on, and while being switched on.
  int GetStepStatus() override { return m_bEnabled || Starting() ? 1 : 0; }
  int JogState() const { return m_nJogState->load(); }

 public slots:
  void OnWriteDirection(bool master);
  void OnEnable();
  void OnJog(unsigned wParam);
  void OnWorkerEnded(int code);

 private:
  // The checks passed and the drive took the JOG mode: the watch starts.
  void SwitchedOn(bool master, int speed);
  // The switch-off (0x2000 := 0x41), a stop the drive must confirm: owed
  // until it does; done(confirmed) after its first tries.
  void Stop(std::function<void(bool confirmed)> done);
  std::function<bool(int tries)> SwitchOffStep() const;
  // Shown off, the watch ended (the switch-off is posted by the caller).
  void ShowStopped();
  void ShowOff();
  // A release or switch-off the drive did not confirm: the page off as over
  // a lost link, its message once.
  void OnStopUnconfirmed();
  std::function<void(bool confirmed)> Unconfirmed();
  bool m_lostTold = false;  // the lost-link message shown since the axis went on
  bool m_bMaster = true;
  bool m_startMaster = true;  // the axis of the start under way
  bool m_bEnabled = false;
  int m_nSpeed = 60;
  // Set by the commands in their order; shared with them (they may run after the page).
  std::shared_ptr<std::atomic<int>> m_nJogState = std::make_shared<std::atomic<int>>(0);
};
