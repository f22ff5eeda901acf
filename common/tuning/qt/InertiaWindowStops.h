#pragma once
#include <functional>

#include "TuneWindowSupport.h"

// The stops of an inertia estimation's window (the estimation dialog, the
// gantry wizard's step) on the window's queue: the JOG release and the
// servo off, each a stop the drive must confirm, and the end of the
// estimation's poll. A stop the drive did not confirm, or a poll that found
// the link lost, switches the servo off as over a lost link: the servo off
// owed until the drive takes it, and the message once, as soon as its
// request has left.
class InertiaWindowStops {
 public:
  // The window's first stop over a lost link: work owed, tell shown once its
  // request has left (CDriveWindow::PostOwedThenTell).
  using OwedThenTell =
      std::function<void(std::function<bool(int tries)> work, std::function<void()> tell, int firstTries)>;
  // firstTries: the tries of a release or servo off before it counts as
  // unconfirmed (it stays owed after them). refresh shows the session's state.
  InertiaWindowStops(TuneWindowWork& work, InertiaSession& session, OwedThenTell owedThenTell,
                     std::function<void()> refresh, int firstTries = CDriveCommands::kOwedFirstTries);

  // The servo is being switched on: a lost link after it is told again.
  void SwitchingOn() { m_lostTold = false; }
  // A JOG button let go while the servo is on: the JOG word back at rest.
  void Release();
  // The servo off (使能OFF): the poll ends at once; then runs after the
  // write's first tries (the session's state is off by then).
  void ServoOff(std::function<void()> then = {});
  // The poll's end (1 fault, 2 emergency stop, 3 link lost): the servo off,
  // then the message; nothing when the servo went off meanwhile.
  void PollEnded(int reason);

 private:
  void Unconfirmed();

  TuneWindowWork& m_work;
  InertiaSession& m_session;
  OwedThenTell m_owedThenTell;
  std::function<void()> m_refresh;
  int m_firstTries;
  bool m_lostTold = false;  // the lost-link message shown since the servo went on
};
