#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class CThread;

// The ordered queue of a window's drive commands, run one after another on
// one worker. Posting never blocks and never fails.
//
// Kinds:
// - ordinary: runs in its turn;
// - press: starts a motion; a must-run command posted after it makes it end
//   at its next step boundary (skipped when it has not started yet);
// - must-run (release, stop, abort, servo-off): never dropped, never skipped,
//   never overtaken by an earlier press.
//
// A completion is delivered to the window as a queued call on the window's
// thread, in the order of the commands, and only while the window exists and
// has not detached. The queue outlives the window: Release() lets the
// worker finish what is queued (close writes) within a bounded time, without
// the window's thread waiting for the drive.
class CDriveCommands {
 public:
  enum Kind { kOrdinary, kPress, kMustRun };

  // What a running command sees between its steps.
  class Context {
   public:
    // True once a must-run command was posted after this command, or the
    // queue's time after Release() has run out: a press or a long sequence
    // ends at its next step boundary. Never true for a must-run command
    // while the queue has time left.
    bool Interrupted() const;
    // A pause that wakes early on interruption; false when interrupted.
    bool Sleep(int ms) const;
    // The worker, for sequences written against it: its quit flag is raised
    // when the command is interrupted, so their pauses and tries wake.
    CThread* Thread() const;
    // Hands fn to the command's window (the repetition's, in a pass) as a
    // queued call, run only while the window exists and has not detached.
    void Report(std::function<void()> fn) const;
    // In a pass: it has told its window of an end (a poll's lost link, a
    // fault) whose stop step the window posts on hearing of it, and goes
    // on. The line is kept for that step as when the pass returns non-zero.
    void EndTold() const;

    struct State;  // the queue's shared state (internal)

   private:
    friend class CDriveCommands;
    Context(State* state, uint64_t seq, Kind kind, const void* receiver)
        : m_state(state), m_seq(seq), m_kind(kind), m_receiver(receiver) {}
    State* m_state;
    uint64_t m_seq;
    Kind m_kind;
    const void* m_receiver;  // the QPointer of the command's window
  };

  using Work = std::function<void(const Context&)>;
  // ran is false for a press skipped because its release came first.
  using Done = std::function<void(bool ran)>;
  // One pass of a repeating command (keep-alive, watch): 0 goes on; any other
  // value ends the repetition and is handed to the end handler.
  using Pass = std::function<int(const Context&)>;

  CDriveCommands();
  ~CDriveCommands();  // Release(0) unless released before
  CDriveCommands(const CDriveCommands&) = delete;
  CDriveCommands& operator=(const CDriveCommands&) = delete;

  // Posts a command. The completion, when given, runs on receiver's thread.
  void Post(Kind kind, Work work, QObject* receiver = nullptr, Done done = {});
  void Post(Kind kind, Work work, QObject* receiver, std::function<void()> done);

  // A must-run command the drive has to confirm: work(tries) returns true
  // once the drive has taken it. It is tried with firstTries; when the drive
  // did not confirm it, done(false) is delivered at once (the window takes
  // the link as lost) and the command stays owed: it is tried again, once a
  // round, whenever the queue is idle (every kOwedRetryMs) and before any
  // ordinary command, press or pass of this queue, until the drive confirms
  // it or the queue's time after Release() runs out. A press met while
  // something is owed is skipped. Owed commands are tried in the order they
  // were posted.
  using Confirmed = std::function<bool(int tries)>;
  static constexpr int kOwedRetryMs = 100;
  // The tries a release or stop is given before the link counts as lost:
  // few, so that a silent drive is known within about a second.
  static constexpr int kOwedFirstTries = 2;
  // How long the line is kept for the queue's next urgent step, ordinary
  // callers of other windows waiting (CDriveAccessLock::HandOver): after a
  // must-run command's first tries ended unconfirmed, for the lost-link step
  // its window posts on hearing of it (the completion's round trip through
  // the window's thread, with room for a busy machine); after work or a pass
  // cut short by a must-run command posted behind it, for that command;
  // after a pass that ended (non-zero, or EndTold), for its window's stop
  // step. Inside a pass, the line an urgent request lets go is kept until
  // the pass's next request or its end (for this bound at most), so that no
  // other window's try comes between a watch's last unanswered look and the
  // step that follows it.
  static constexpr int kHandOverMs = 50;
  void PostOwed(Confirmed work, int firstTries, QObject* receiver, std::function<void(bool confirmed)> done);
  // Posted commands the drive has not confirmed yet (their first try over).
  bool Owing() const;

  // A pass that runs whenever the queue has nothing else to do, at most every
  // restMs, until it returns non-zero (then onEnd(code) is delivered) or
  // StopRepeating() is called. Replaces a repetition already set. The pass
  // refers to nothing of its window but through Context::Report (copies and
  // shared state otherwise): it may still be running when the window has
  // gone. What it reaches through pointers (the drive access) is kept by
  // its owner until the released queues have drained (DrainReleased).
  void Repeat(Pass pass, int restMs, QObject* receiver = nullptr, std::function<void(int code)> onEnd = {});
  void StopRepeating();

  // Raises the worker's quit flag for the command running, also a must-run
  // one (a window going away with a stop still being tried).
  void QuitRunning();

  // Nothing queued, nothing running (a repetition does not count; nor does
  // what is owed).
  bool Idle() const;
  // Completions are no longer delivered (a window being closed).
  void Detach();
  // Hands the queue over to itself and returns at once: the worker goes on
  // with the commands already posted for up to boundMs, then interrupts the
  // one running and drops the rest. The repetition ends; a pass running is
  // told to quit and ends after its request in flight, on the worker. No
  // completion or report is delivered from now on. The queue is not used
  // after this.
  void Release(int boundMs);

  // Waits until every released queue's worker has ended, up to ms (program
  // exit, test tear-down). True when all have.
  static bool DrainReleased(int ms);
  // Waits until this queue is idle, up to ms (tests).
  bool WaitIdle(int ms) const;

 private:
  std::shared_ptr<Context::State> m_state;
};
