// Automatic tuning: the drive moves the axis between the travel limits and
// tunes its loops while the page keeps it alive with a rolling counter
// (0x3006) and shows the stage it reports (0x3024). Two polls on the page's
// poller: the position poll for the page's life (during a run the run's
// poll reads the position) and the progress poll for one run; both only
// touch the drive and post to the page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "TuneDrive.h"

struct ETuneVariant {
  // 0x301F carries the time for 1000 speed units (true) or the time itself.
  bool scaleAcceleration = true;
  // Acceleration limit: min(5 x speed, 5000) (true) or 65535.
  bool accelerationFollowsSpeed = true;
  // Initial running speed: min(speed limit / 2, 600) (true) or 1000 (400 linear).
  bool speedFromLimit = true;
  // Before- and after-values of the result table (null: no table).
  std::function<bool()> readBefore, readAfter;
};

class ETuneSession {
 public:
  static constexpr int kProgress = 0x401, kStopped = 0x402, kPosition = 0x501;

  ETuneSession(TuneDrive drive, TunePrompts prompts, TunePost post, ETuneVariant variant = {});
  ~ETuneSession();

  // The polls run where the window says (before Open()).
  void UsePoller(TunePoller poller) { m_poller = std::move(poller); }
  // Start-up reads and the position poll.
  void Open();
  // Button 1182 by state: start, abort or accept.
  void StartStop();
  // The abort (state 1) or accept (state 2) in two parts. The progress poll
  // ends at once; the writes use copies only and may run after the page has
  // gone: 0x3023 := 0 or 2. Then the page's state, and after an accept the
  // result table's after-values. writes(tries) is true once the drive took
  // the write.
  std::function<bool(int tries)> EndRunWrites();
  void AfterEndRun(int stateBefore);
  void SetFineFactor();
  void OnProgress(int stage);
  // The progress poll's end by a fault or an emergency stop (the drive
  // stopped the run itself): the message, the page idle.
  void OnStopped(int reason);
  // The progress poll's end by a lost link: the poll ends and the page is
  // idle at once. The drive may still be tuning (moving the axis): the
  // abort (0x3023 := 0) on copies, true once the drive took it, for the
  // page to post as a stop the drive must confirm.
  std::function<bool(int tries)> LinkLost();
  // The poll's end: 1 drive fault, 2 emergency stop, 3 link lost.
  static const char* StoppedText(int reason);
  void OnPosition(int64_t position) { currentPosition = position; }
  // Running speed edited: the acceleration limit follows.
  void UpdateAccLimit();
  // Both polls stopped, the run aborted (0x3023 := 0).
  void Close();  // StopPolls, then the close writes
  void StopPolls();
  // The close writes on copies, to run after the window has gone.
  std::function<void()> CloseWrites() const;

  // The mode word of scene and response level.
  uint16_t ModeWord() const { return static_cast<uint16_t>((responseLevel << 6) + (scene & 0xF)); }
  bool ProgressRunning() const;

  int fineFactor = 16;
  int scene = 0;          // 0 point to point, 1 interpolation
  int responseLevel = 1;  // 0 high, 1 medium, 2 low: the radio checked at start
  int64_t speed = 0, acceleration = 100;
  int64_t positiveLimit = 0, negativeLimit = 0, currentPosition = 0;
  int speedLimit = 1000;
  int64_t accLimit = 5000;
  int state = 0;  // 0 idle, 1 running, 2 completed
  int lastStage = -1;
  int progress = 0;

  // One counter for the whole program run: 0, 1, ..., 0xFFFE, 0, ...
  static std::atomic<uint32_t>& KeepAliveCounter();

 private:
  bool CheckRunSettings();
  void Start();
  void StopProgress();

  enum : int { kPositionPoll = 1, kProgressPoll = 2 };

  TuneDrive m_drive;
  TunePrompts m_prompts;
  TunePost m_post;
  ETuneVariant m_variant;
  TunePoller m_poller;
  // The progress poll of a run goes on (cleared by its end and its stop).
  std::shared_ptr<std::atomic<bool>> m_progressOn = std::make_shared<std::atomic<bool>>(false);
};
