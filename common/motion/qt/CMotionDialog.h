#pragma once
#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "CDriveWindow.h"
#include "MotionTarget.h"

// What the motion dialogs share beyond the drive window: their drive
// target and form, the checks before the servo goes on (chained on the
// window's queue), the stop after the watch found one, and the keys: Enter
// closes nothing, Escape is the emergency stop of the window that opened
// the dialog (what Escape does there), and closes nothing either.
class CMotionDialog : public QDialog, public CDriveWindow {
  Q_OBJECT

 public:
  CMotionDialog(const MotionTarget& target, MotionForm form, QWidget* parent);
  ~CMotionDialog() override;

  const MotionTarget& Target() const { return m_target; }
  MotionForm Form() const { return m_form; }

 protected:
  // Drive work in its turn on the window's queue; then runs after it on the
  // window's thread while the window is shown (a window closed meanwhile
  // goes on with nothing). Returns at once.
  void RunDrive(std::function<void()> work, std::function<void()> then);
  void RunDrive(std::function<void(const Context&)> work, std::function<void()> then);

  // The servo-ready check, its status read on the queue; next(true) when
  // the drive is ready, next(false) after its message when it is not, or
  // without one when the checks were cancelled meanwhile.
  void CheckServoReady(std::function<void(bool ready)> next);
  // The checks before the servo goes on: the servo-ready check, the pole
  // identification and the emergency-stop question (whose Yes clears it),
  // one after another; next(false) when the action must not go on (the
  // reason has been shown, or a stop cancelled the checks).
  void ReadyToSwitchOn(std::function<void(bool ready)> next);
  // After the pole rule's reads on the queue: true when the identification
  // is not missing; otherwise the question (whose yes opens the program's
  // identification window), and false.
  bool PoleCheckPassed(bool poleMissing);
  // Ends the checks under way: they go on with next(false), without a
  // message or question (a stop was clicked meanwhile; its must-run write
  // cut their reads).
  void CancelChecks() { ++m_checkRun; }

  // The axis may be moving: the watch found a stop. The stop's steps go out
  // in order, each a command the drive must confirm (step(tries) is true
  // when it did; one it did not stays owed and goes out again first when
  // the drive answers), then the message; over a lost link each step is
  // tried once and the message follows the first, the others still being
  // tried, so the user hears of it within about a second.
  // When a watch pass found the link lost, the first step goes out at once
  // from that pass (see LostLinkFirstStop) and is sent again here, owed,
  // only when the drive did not take it.
  void StopThenTell(int code, std::vector<std::function<bool(int tries)>> steps);
  // A release or stop that the drive did not confirm: the window's stop
  // over a lost link (keep-alive off, servo-off owed, its message) follows
  // at once. Windows give their own; the default shows the message.
  virtual void OnStopUnconfirmed();
  // A release or stop of the window as a command the drive must confirm;
  // unconfirmed, it stays owed and OnStopUnconfirmed follows.
  void PostRelease(std::function<bool(int tries)> work);
  // For the window's watch pass, made on the window's thread: handed the
  // pass's code, and when that is a lost link of a pass not cut short by a
  // stop posted meanwhile, first runs step (the first of the stop's steps,
  // tried once) there and then, ahead of other threads' requests on the
  // line, and has the message shown as soon as its request has left for the
  // drive (or once the step has ended, where the drive access does not
  // tell). A silent drive's reply time-out is not waited for before the
  // message, nor does another thread's request get the line before the
  // stop. Returns the code.
  std::function<int(const Context&, int code)> LostLinkFirstStop(std::function<bool(int tries)> step);

  // A typed field refused as it loses the focus to a hold-to-run button
  // being pressed: the message follows that press, which starts nothing.
  void Refuse(int id, const QString& message) override;

  // Runs once, when the window is first shown: the start-up reads.
  virtual void OnInitDialog() {}
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A close (the close button, the program ending) ends the holds first:
  // a held JOG's release goes out ahead of the window's close writes.
  bool event(QEvent* event) override;

  MotionTarget m_target;
  MotionForm m_form;

 private:
  // The emergency stop of the window that opened this one.
  void EmergencyStop();

  bool m_initialised = false;
  int m_shown = 0;     // counts the showings: a completion runs in its own
  int m_checkRun = 0;  // the checks under way; a cancel moves it on
  // Set by the current watch's pass that sent the first stop step over a
  // lost link (and had the message shown); taken by StopThenTell.
  enum { kNotSent = 0, kSentConfirmed = 1, kSentUnconfirmed = 2 };
  std::shared_ptr<std::atomic<int>> m_lostStopSent = std::make_shared<std::atomic<int>>(kNotSent);
};
