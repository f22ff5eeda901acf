// The motion engine of the measurement pages: relative positioning moves
// through a grid of measuring points with a dwell at each, in the five run
// modes, reporting each move and the end of the run. The two programs run
// the same engine; RunForm holds what the EtherCAT program does otherwise.
//
// A stop (the page clears the run mode) or a quit halts the move in
// progress (0x3017 := 0) and commands no further leg; every pause of a
// step wakes on it. A request that fails once the run is stopped (a quit
// cuts it short) ends the run as stopped, not as failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "CompensationTable.h"
#include "DriveLink.h"

namespace precision {

enum RunMode : int { kIdle = 0, kSingle = 1, kCyclic = 2, kPrevious = 3, kNext = 4, kReturnToStart = 5 };

// Step labels besides point numbers.
constexpr int kNegativeOverrun = -1, kPositiveOverrun = -2, kStartPoint = -3;

struct RunParams {
  double start = 0, end = 0;
  int points = 0;
  double interval = 0, overrun = 0;
  int cycles = 1;
  int speed = 0, accTime = 0, wait = 0;
  double countsPerUnit = 0;  // feedback counts per position unit
};

// How a program's runs differ.
struct RunForm {
  AxisKind kind = AxisKind::Linear;
  // EtherCAT program: the dwell goes to the drive (0x3018 := dwell), each
  // move pauses the dwell + 20 ms before its in-position check, no move to
  // the start point begins a run, and the first leg of a pass has no dwell.
  bool driveDwell = false;
};

// Shared between the page and the run worker.
struct RunState {
  std::atomic<int> mode{kIdle};
  std::atomic<int> point{1};       // current point of the manual steps, 1..N
  std::atomic<int64_t> feedback{0};  // last position read, counts
};

struct RunEvents {
  std::function<void(int label, int towardsHigher)> moveStarted;
  std::function<void(int label, int towardsHigher)> moveArrived;
  // The run of `mode` has ended (not after a stop).
  std::function<void(int mode, bool ok)> finished;
};

// Checks what a run needs before anything is written: positive speed and
// scale, non-negative times, at least one point and one cycle, distances in
// 32 bits. Empty when the parameters are usable.
std::string CheckRunParams(const RunParams& p);

// ms a move of `distance` position units takes at the run's speed and ramp.
int64_t EstimateMoveTime(const RunParams& p, double distance);

class MeasurementRun {
 public:
  MeasurementRun(DriveLink& drive, RunForm form, RunState& state, RunEvents events);
  // Carries out the current mode once (nothing while idle); the mode is
  // cleared before the events are sent, so a finished run never starts
  // again. quit: the worker's quit flag. between: the page's own drive work
  // (its keep-alive and poll), run at every slice of the run's pauses.
  void RunOnce(const RunParams& params, const std::function<bool()>& quit,
               const std::function<void()>& between = {});

 private:
  enum class Step { kOk, kFailed, kStopped };
  Step Move(int label, int towardsHigher, int64_t waitMs, int64_t distance);
  Step Halt();
  void Fail(int mode);
  bool Stopped() const;
  bool Pause(int64_t ms);
  void Finish(int mode, bool ok);

  DriveLink& drive_;
  RunForm form_;
  RunState& state_;
  RunEvents events_;
  std::function<bool()> quit_;
  std::function<void()> between_;
  int mode_ = kIdle;
};

}  // namespace precision
