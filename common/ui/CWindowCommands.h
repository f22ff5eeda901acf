#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "CDriveCommands.h"

class QObject;

// A window's side of its drive-command queue: hold-to-run presses, the
// must-run releases and stops, the keep-alive and watch pass, and, for
// start-up reads and switch-on lists that still want their result before
// the next step, a wait for one command. Made by the window, destroyed with
// it: the close writes it posted go on for up to kCloseBoundMs after that.
class CWindowCommands {
 public:
  using Context = CDriveCommands::Context;
  static constexpr int kCloseBoundMs = 3000;

  explicit CWindowCommands(QObject* window);
  ~CWindowCommands();
  CWindowCommands(const CWindowCommands&) = delete;
  CWindowCommands& operator=(const CWindowCommands&) = delete;

  // Runs work in its turn and waits for it, the window answering meanwhile;
  // false when the window went away (the caller must not touch it then) or
  // another such wait runs. A window destroyed meanwhile cancels the work
  // when it has not started, or waits (briefly: it is told to quit) for it.
  bool RunAndWait(const std::function<void()>& work);
  bool Waiting() const { return m_waiting != nullptr && m_inWait; }

  void Post(std::function<void(const Context&)> work, std::function<void()> done = {});
  // A hold-to-run press (or the start of a run): ends at its next step when
  // a must-run command follows.
  void Press(std::function<void(const Context&)> work, std::function<void(bool ran)> done = {});
  // A release, stop, abort or servo-off: never refused, never overtaken by
  // an earlier press; it also tells the command running to quit.
  void Stop(std::function<void()> work, std::function<void()> done = {});
  // Tells the command running to quit (an empty must-run command).
  void Interrupt();

  // The keep-alive and watch pass between commands every restMs, until it
  // returns non-zero (then onEnd(code)) or StopWatch(). A pass whose reads
  // were cut short by a stop posted meanwhile reports nothing.
  void Watch(std::function<int(const Context&)> pass, std::function<void(int code)> onEnd, int restMs = 100);
  void StopWatch();

  bool Idle() const { return m_queue->Idle(); }
  CDriveCommands& Queue() { return *m_queue; }

 private:
  enum { kPending, kRunning, kDone, kCancelled };
  QObject* m_window;
  std::unique_ptr<CDriveCommands> m_queue = std::make_unique<CDriveCommands>();
  std::shared_ptr<std::atomic<int>> m_waiting;  // the work RunAndWait waits for
  bool m_inWait = false;
};
