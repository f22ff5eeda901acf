#pragma once
#include <atomic>
#include <functional>
#include <memory>

#include "CDriveCommands.h"

class QObject;

// A window's side of its drive-command queue: ordinary commands with their
// completions, hold-to-run presses, the must-run releases and stops, the
// keep-alive and watch pass. Nothing waits for the drive on the window's
// thread. Made by the window, destroyed with it: the close writes it posted
// go on for up to kCloseBoundMs after that.
class CWindowCommands {
 public:
  using Context = CDriveCommands::Context;
  static constexpr int kCloseBoundMs = 3000;

  explicit CWindowCommands(QObject* window);
  ~CWindowCommands();
  CWindowCommands(const CWindowCommands&) = delete;
  CWindowCommands& operator=(const CWindowCommands&) = delete;

  void Post(std::function<void(const Context&)> work, std::function<void()> done = {});
  // A hold-to-run press (or the start of a run): ends at its next step when
  // a must-run command follows.
  void Press(std::function<void(const Context&)> work, std::function<void(bool ran)> done = {});
  // A release, stop, abort or servo-off: never refused, never overtaken by
  // an earlier press; it also tells the command running to quit.
  void Stop(std::function<void()> work, std::function<void()> done = {});
  // A release or stop the drive must confirm (see CDriveCommands::PostOwed).
  void Owed(std::function<bool(int tries)> work, int firstTries, std::function<void(bool confirmed)> done = {});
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
  QObject* m_window;
  std::unique_ptr<CDriveCommands> m_queue = std::make_unique<CDriveCommands>();
};
