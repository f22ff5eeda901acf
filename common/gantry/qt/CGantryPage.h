#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "CDriveWindow.h"
#include "InterfaceSetpChange.h"
#include "MotionTarget.h"
#include "TuneDrive.h"
#include "TCard.h"

class GantryLink;

// Base of the gantry wizard's step pages: a drive window (controls by id,
// message boxes, typed fields, drive work on the page's queue with
// completions) on the shared gantry link, with the targets of either axis
// and the checks before a single-axis action.
class CGantryPage : public TCard, public CDriveWindow, public InterfaceGantryStepStatus {
  Q_OBJECT
 public:
  CGantryPage(std::shared_ptr<GantryLink> link, QWidget* parent);
  ~CGantryPage() override;

  int GetStepStatus() override { return 0; }
  GantryLink& Link() { return m_link; }
  // The single-axis sequences' target for either axis: the master
  // directly, the slave through the pass-through. It holds the link, so
  // work on it may end after the page.
  MotionTarget AxisTarget(bool master) const;
  // The same for the identification and tuning sequences.
  TuneDrive AxisTuneDrive(bool master) const;

 protected:
  // The first tries of a page's release or stop before it counts as
  // unconfirmed (it stays owed after them): one. The wizard's status block
  // polls the same line, and each try of a stop waits for one of the poll's
  // over a silent drive, so two would put the lost-link message past a
  // second.
  static constexpr int kStopFirstTries = 1;
  // The drive work of control id's click: the control is disabled until its
  // completion, so a second click while the work is queued does nothing.
  void RunDriveFrom(int id, std::function<void()> work, std::function<void()> then = {});
  // The same for several controls: a read's fields stay disabled until its
  // completion has filled them, so nothing typed meanwhile is overwritten.
  // A control held by several queued works is enabled after the last.
  void RunDriveFrom(const std::vector<int>& ids, std::function<void()> work, std::function<void()> then = {});
  // The message of a start's drive state: 1 passes (true); otherwise its
  // message shows (false).
  bool DriveCheck(int state);
  // The checks before a single-axis action, read on the queue in their
  // order, each only when the one before passed: the target's drive state,
  // its pole identification and, on the master, the follow enable off.
  // When all pass, then runs on the page's thread; otherwise the first
  // failure's message shows (a missing pole identification also sends the
  // host to its step) and nothing follows. Control id (the start's button)
  // is disabled meanwhile.
  // The page counts as starting (Starting()) from the checks on: a failed
  // check ends it; after then, the page's own start ends it with EndStart().
  void CheckAxis(int id, bool master, std::function<void()> then);
  // An axis being switched on (its checks and writes queued or running): the
  // page is busy for a change of step, as when it is on, so no step shown
  // later finds an axis switched on by a page no longer shown.
  bool Starting() const { return m_starting; }
  void EndStart() { m_starting = false; }
  // Hands the page's queue over at once (the page's end; the wizard's before
  // its pages go): what was posted goes on after the page, a watch pass
  // running ends after its request in flight, and nothing is waited for.
  // Nothing is posted after it.
  void HandOverCommands();

  std::shared_ptr<GantryLink> m_linkHold;  // the wizard's link outlives every page
  GantryLink& m_link;

 private:
  bool m_starting = false;
  std::map<int, int> m_held;  // control id -> queued works that disabled it
};
