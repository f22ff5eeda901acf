// What the tuning windows share: the drive they are given with the
// differences of their program, their message boxes, the hand-off of the
// sessions' reports to the window's thread, and the tuning part of their
// drive work on the window's queue (CDriveWindow), the sessions' polls too.
#pragma once

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDriveWindow.h"
#include "ETune.h"
#include "InertiaIdentify.h"
#include "ManualTune.h"
#include "STune.h"
#include "TuneDrive.h"
#include "TuneLimit.h"

class CJOGButton;
class QLineEdit;

// Speed range caption of the running speed: "mm/s [1, %d]" or "rpm [1, %d]".
QString SpeedRangeText(bool linear, int limit);
// A hold-to-run button: onJog(direction, pressed) at its press and release.
void ConnectJog(CJOGButton* button, int direction, QObject* context, std::function<void(int, bool)> onJog);
// A field whose text was refused: with tell its message shows and the field
// takes the focus. Always false, for the reader to return.
bool RefuseField(QLineEdit* field, bool tell, const TunePrompts& prompts, const char* message);

struct TuneWindowContext {
  TuneDrive drive;
  ManualTuneVariant manual;
  ETuneVariant etune;  // the result table's reads are added by the page
  TuneLimitVariant limit;
  STuneVariant stune;
  InertiaVariant inertia;
  // The result table after a run (serial program); its groups file.
  bool withResultTable = true;
  std::string tuneIniPath;
  // Opens the position JOG window of the program (may be empty).
  std::function<void()> openPositionJog;
};

// The tuning part of a window on its CDriveWindow queue: the session's
// message boxes and reports, the session's polls as the queue's watch, its
// stop writes, and work that uses the session only while the window's work
// is not over. Nothing here waits for drive work: each step that needs a
// result or an answer goes on in its completion.
class TuneWindowWork {
 public:
  // owner's queue: CDriveWindow::Commands() of the window.
  TuneWindowWork(QWidget* owner, CWindowCommands& commands);
  ~TuneWindowWork();

  // Message boxes owned by the window, shown on its thread. A note given
  // from drive work is handed to the window's thread and the work goes on;
  // a question is asked on the window's thread only (see RunAsking): asked
  // from drive work it is not shown and answered No.
  TunePrompts Prompts();
  // Reports of drive work, handed to handle on the window's thread; a report
  // waits while ordinary work of the window is queued or running, so that it
  // is handled after that work's completion.
  TunePost Post(std::function<void(int, int64_t, int64_t)> handle);
  // Ordinary work in its turn on the window's queue, run only while the
  // window's work is not over; then runs on the window's thread after it,
  // only while the window exists. Returns at once.
  void RunDrive(std::function<void()> work, std::function<void()> then = {});
  // A session step that may need the user's answer: work runs in its turn
  // on the queue and returns the question to ask (empty: none). The question
  // is asked on the window's thread, and the answer runs next(yes) as the
  // next step on the queue. A stop, release or close of the window posted
  // meanwhile, or the window hidden, ends the steps there: next does not
  // run. then runs on the window's thread after the last step.
  void RunAsking(std::function<std::string()> work, std::function<void(bool yes)> next,
                 std::function<void()> then = {});
  // The window's start-up reads: the window is disabled until their
  // completion, which enables it and then runs then.
  void Open(std::function<void()> work, std::function<void()> then = {});
  // A hold-to-run press, and a release, stop or abort that must run: never
  // refused, never overtaken by an earlier press. Both return at once.
  void Press(std::function<void()> work, std::function<void()> done = {});
  void RunStop(std::function<void()> work, std::function<void()> done = {});
  // A release or stop whose writes use nothing of the window (copies only):
  // they go out also when the window goes meanwhile, within the bound of its
  // close writes; then (the session's state) runs after them only while the
  // window's work is not over.
  void RunStopWrites(std::function<void()> writes, std::function<void()> then = {},
                     std::function<void()> done = {});
  // A release or stop the drive must confirm, on copies as RunStopWrites:
  // writes(tries) is true once the drive took them. Unconfirmed after its
  // first tries, it stays owed (it goes out again ahead of the window's
  // later work until the drive takes it) and unconfirmed runs on the
  // window's thread while the window's work is not over: the window stops
  // as over a lost link.
  void RunOwedWrites(std::function<bool(int tries)> writes, std::function<void()> then,
                     std::function<void()> unconfirmed, std::function<void()> done = {},
                     int firstTries = CDriveCommands::kOwedFirstTries);
  // The polls of one session as the watch pass of the window's queue: each
  // runs between the window's commands, is cut short by a release or stop
  // posted meanwhile and goes on after it. A poll's end code goes to its own
  // end function, or else to onEnd on the window's thread. Each call gives
  // a poller of its own (its keys are its session's).
  TunePoller Poller(std::function<void(int code)> onEnd = {});
  // Close writes that use nothing of the window (copies and what is held):
  // they go out after the window has gone, within the queue's bound.
  void Close(std::function<void()> work);
  // The window's work refers to nothing of the window but what is held
  // (what, and copies): the window's end never waits for the work running,
  // which ends by itself (a step told to quit). What is held is let go on
  // the queue after the window's last command, its close writes included.
  void Hold(std::shared_ptr<void> what = {});
  // Ordinary work of RunDrive queued or running, its completion not yet run.
  bool Busy() const { return m_ordinary > 0; }
  // Every completion handed to the queue here has run (the window's
  // DriveIdle adds it).
  bool Settled() const { return m_completions == 0; }
  // The window's own work is over (the window's destructor calls it before
  // its close writes): the polls end; queued stop writes of RunStopWrites
  // and Close go on after the window (CWindowCommands::kCloseBoundMs);
  // other work on the window's session that has not started is dropped,
  // and a step running is told to quit. Nothing is waited for.
  void Stop();

 private:
  struct Polls;
  // The window's watch runs the polls (on the window's thread).
  void WatchPolls();
  void Deliver(std::function<void(int, int64_t, int64_t)> handle, int m, int64_t w, int64_t l);
  // work, run only while the window's work is not over.
  // step: a session step, told to quit when the window goes.
  std::function<void()> Guarded(std::function<void()> work, bool step = false);

  CWindowCommands& Commands() { return m_commands; }

  QWidget* m_owner;
  CWindowCommands& m_commands;
  // The completion as handed to the queue: counted until it has run.
  std::function<void()> Counted(std::function<void()> then);

  int m_ordinary = 0;     // RunDrive work whose completion has not run
  int m_completions = 0;  // completions not yet run (window's thread only)
  std::shared_ptr<std::atomic<bool>> m_over = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> m_steps = std::make_shared<std::atomic<int>>(0);  // session steps running
  std::vector<std::shared_ptr<void>> m_held;
  std::shared_ptr<Polls> m_polls;
  int m_pollers = 0;  // Poller() calls, each a session's keys
  // Raised by every stop, release and close: a question open meanwhile
  // lets its session's steps end there.
  uint64_t m_stops = 0;
};
