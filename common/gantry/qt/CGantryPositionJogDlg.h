#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "CPositionJog.h"

class GantryLink;
class InterfaceSetpChange;

// The position JOG of a gantry: the master's position JOG with the two run
// modes of the gantry (master/slave, with its synchronisation handshake,
// and dual photoelectric, homed first with a gantry homing method), the
// slave's servo and pole checks through the pass-through, the gantry homing
// settings and the offline run that keeps the JOG going without the PC.
class CGantryPositionJogDlg : public CPositionJog {
  Q_OBJECT
 public:
  enum {
    IDD = 6900, IDC_MASTER_SLAVE = 6795, IDC_DUAL = 6796, IDC_HOMING_SETTINGS = 6803, IDC_METHOD_SHOWN = 6944,
    IDC_HOMING = 6706, IDC_OFFLINE = 6270, IDC_OFFLINE_NOTE = 6892,
  };
  CGantryPositionJogDlg(std::shared_ptr<GantryLink> link, InterfaceSetpChange* host, const MotionTarget& master,
                        QWidget* parent = nullptr);
  ~CGantryPositionJogDlg() override;

  int HomingPhase() const { return m_steps->homingPhase.load(); }
  int SyncStep() const { return m_steps->sync.load(); }
  bool MasterSlaveMode() const { return m_bMasterSlave; }

 public slots:
  void OnServo() override;
  void OnWorkerEnded(int code) override;
  void OnHoming();
  void OnHomingResult(int code);
  void OnHomingSettings();
  void OnOffline();
  void OnRunMode();

 protected:
  void OnInitDialog() override;
  void EnableJogControls(bool on) override;
  void StartThread() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Both axes switched off: shown off at once, the servo-off's steps each
  // owed until the drive confirmed it. The user's switch-off (told): a step
  // unconfirmed after its first tries is a lost link, told at once.
  void GantryJogServoOff(bool told = false);
  void ShowGantryServoOff();
  // The servo-off's steps in their order: the master's writes, then the
  // slave's servo through the pass-through 500 ms after the master's. Over
  // a lost link the master's servo write goes first, so the message that
  // follows the first step follows the write that matters. While the
  // gantry homes (homing), the homing stop comes first, or right after the
  // master's servo write over a lost link.
  // masterOffAt: when the master took its servo-off (steady-clock ticks,
  // 0 before), shared by the steps of one switch-off.
  using OffAt = std::shared_ptr<std::atomic<int64_t>>;
  std::vector<std::function<bool(int tries)>> ServoOffSteps(bool lost, OffAt masterOffAt, bool homing) const;
  // A switch-off ends a homing run as its stop does (shown stopped, the
  // phase homed or stopped): true when one was running, its stop then
  // owed with the servo-off.
  bool EndHomingRun();
  void PostCloseWrites();  // the close writes of a gantry left switched on
  // The homing stop (homing command 0), a stop the drive must confirm: one
  // left unconfirmed switches the gantry off as over a lost link.
  std::function<bool(int tries)> HomingStop() const;
  // The pole identification of both axes, read on the queue: next when
  // both are identified; otherwise the message and the host's pole step.
  void CheckPoles(std::function<void()> next);
  void ShowMethod();
  std::shared_ptr<GantryLink> m_link;
  InterfaceSetpChange* m_host;
  bool m_bMasterSlave = true;
  // The watch's steps, shared with the watch, which refers to nothing else
  // of the window: the window's end waits for no pass.
  struct Steps {
    std::atomic<int> sync{0};
    std::atomic<int> homingPhase{1};
  };
  std::shared_ptr<Steps> m_steps = std::make_shared<Steps>();
  // The switch-off of the watch running (its first step may go out from a pass).
  OffAt m_watchOffAt = std::make_shared<std::atomic<int64_t>>(0);
  int m_bHomingRunning = 0;
  bool m_gantryClosed = false;
};
