#include "InertiaWindowStops.h"

#include <utility>

InertiaWindowStops::InertiaWindowStops(TuneWindowWork& work, InertiaSession& session, OwedThenTell owedThenTell,
                                       std::function<void()> refresh, int firstTries)
    : m_work(work),
      m_session(session),
      m_owedThenTell(std::move(owedThenTell)),
      m_refresh(std::move(refresh)),
      m_firstTries(firstTries) {}

void InertiaWindowStops::Release() {
  // A release after the servo off was asked (the button disabled under the
  // hand) writes nothing: the JOG word stays at its leave value.
  if (!m_session.servoOn || m_session.jogState == 3) return;
  // The state goes to rest with the write, so that the poll, which runs
  // only once nothing is owed, writes the rest word from then on too.
  m_work.RunOwedWrites(
      m_session.ReleaseWrites(), [s = &m_session] { s->Release(); }, [this] { Unconfirmed(); }, {}, m_firstTries);
}

void InertiaWindowStops::ServoOff(std::function<void()> then) {
  m_session.StopWorker();
  m_session.Leave();
  m_work.RunOwedWrites(
      m_session.ServoOffWrites(), [s = &m_session] { s->servoOn = false; }, [this] { Unconfirmed(); },
      std::move(then), m_firstTries);
}

void InertiaWindowStops::PollEnded(int reason) {
  if (!m_session.servoOn) return;
  // The servo goes off before the message shows.
  m_session.servoOn = false;
  m_session.Leave();
  m_session.StopWorker();
  m_refresh();
  const auto tell = [this, reason] {
    m_work.Prompts().message(InertiaSession::StoppedText(reason));
    m_refresh();
  };
  if (reason != 3) {
    m_work.RunOwedWrites(m_session.ServoOffWrites(), {}, {}, tell);
    return;
  }
  // Over a lost link the message follows the servo off's request as it
  // leaves, not a silent drive's reply time-outs; the write stays owed.
  m_lostTold = true;
  m_owedThenTell(m_session.ServoOffWrites(), tell, 1);
}

void InertiaWindowStops::Unconfirmed() {
  // The drive did not take a release or the servo off: the axis may still
  // move. As over a lost link, with one message however many went
  // unconfirmed.
  if (m_session.servoOn) return PollEnded(3);
  if (m_lostTold) return;
  m_lostTold = true;
  m_work.Prompts().message(InertiaSession::StoppedText(3));
}
