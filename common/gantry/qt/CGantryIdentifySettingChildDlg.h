#pragma once
#include <functional>
#include <memory>

#include "CGantryPage.h"
#include "GantryContext.h"
#include "TuneWindowSupport.h"

class DirectPoleSession;
class PhaseOrderSession;

// Second step: the UVW phase-order identification (with its correction
// when the drive reports the order reversed) and the magnetic pole
// identification, on the master or on the slave; the single-axis
// identification sequences run on the chosen axis.
class CGantryIdentifySettingChildDlg : public CGantryPage {
  Q_OBJECT
 public:
  enum { IDD = 6888, IDC_MASTER = 6895, IDC_SLAVE = 6896, IDC_METHOD = 6357, IDC_PHASE = 6600, IDC_POLE = 6498,
         IDC_BUSY = 6515 };
  CGantryIdentifySettingChildDlg(std::shared_ptr<GantryLink> link, const GantryContext& context,
                                 QWidget* parent = nullptr);
  ~CGantryIdentifySettingChildDlg() override;
  int GetStepStatus() override { return m_bRunning ? 1 : 0; }
  bool DriveIdle() const override { return CGantryPage::DriveIdle() && m_work.Settled(); }

 public slots:
  void OnPhaseOrder();
  void OnPole();

 private:
  void OnPhaseEnd(int outcome);
  void OnPoleEnd(int outcome);
  // A start of either identification: runs is set until the start is
  // refused or its end's completion; the follow-enable check, the unlock and
  // start() run on the page's tuning queue, then started() (when it started).
  // start refers to its session and copies only: the page's work may end
  // after the page.
  void StartOn(bool master, bool& runs, std::function<bool()> start, std::function<void()> started);
  // The end of that identification: end() (the same kind) on the queue,
  // then runs cleared and ended().
  void EndOf(bool& runs, std::function<void()> end, std::function<void()> ended);
  void FillMethods();
  // A new session of either kind on axis master, held by the page's work.
  std::shared_ptr<PhaseOrderSession> NewPhase(bool master);
  std::shared_ptr<DirectPoleSession> NewPole(bool master);
  void EnableAxis();

  TuneWindowWork m_work{this, Commands()};
  bool m_bMaster = true;
  bool m_bRunning = false;
  // From the click of a start until its end's completion (or the start's
  // refusal): the session is not replaced while work of it is queued.
  bool m_phaseRuns = false, m_poleRuns = false;
  bool m_methodsRead = false;  // the pole start waits for the methods
  // The sessions of the last starts; each session made is held by the
  // page's work (Hold), which refers to nothing else of the page.
  std::shared_ptr<PhaseOrderSession> m_phase;
  std::shared_ptr<DirectPoleSession> m_pole;
};
