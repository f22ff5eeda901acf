#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "MotionTarget.h"

// The position JOG's drive work: its set-up reads, the switch-on list, the
// hold-to-run JOG, the travel limits, the positioning run and the worker's
// keep-alive and watch.
// 1 while a position JOG of this program holds the servo on; the tuning
// screens refuse their own travel-limit setting meanwhile.
extern int g_bPositionJogActive;

namespace positionjog {

struct Setup {
  double scale = 1048576.0;          // counts/rev (rotary) or mm/count (linear)
  uint16_t positionRegister = 0x0924;
  int speedLimit = 1000;             // 0x0011
  int64_t defaultDistance = 0;       // counts
};
// Start-up reads (the unlock write first on linear motors).
Setup ReadSetup(const MotionTarget& t, MotionForm form);

int JogAccelerationLimit(int jogSpeed);        // min(5000, speed x 5)
int64_t RunAccelerationLimit(MotionForm form, int64_t runSpeed);
// Empty or the message of the first JOG entry out of range.
std::string CheckJog(MotionForm form, int64_t speed, int64_t accelerationMs, int speedLimit);
// A scale that converts nothing (resolution or gear term 0) is refused
// before anything is written.
std::string CheckScale(double scale);

bool ReadPosition(const MotionTarget& t, uint16_t reg, int64_t& position);
// The switch-on list; empty on success, else "设备通信异常". The 10 ms pause
// ends early when the calling worker must quit (nothing more is written).
std::string SwitchOn(const MotionTarget& t, MotionForm form, int jogSpeed, int jogAccelerationMs);
// 0x301D := 1, 0x3008 := 0, 0x3000 := 40; true when the drive took all three.
bool ServoOff(const MotionTarget& t, int tries = 10);
// The servo-off's writes one at a time (step 0 to kServoOffSteps - 1), for
// a stop whose message must not wait for all of them over a lost link.
constexpr int kServoOffSteps = 3;
constexpr int kServoStep = 1;  // the servo's own 0x3008 := 0
bool ServoOffStep(const MotionTarget& t, int step, int tries);
// The window's close: 0x3000 := 0, 0x3008 := 0, 0x301D := 0; the serial
// form then switches off as the servo button does (ServoOff), leaving the
// drive in mode 40 with 0x301D = 1; the EtherCAT form leaves all three 0.
void Close(const MotionTarget& t, MotionForm form);
void JogPress(const MotionTarget& t, bool forward);
bool JogRelease(const MotionTarget& t, int tries = 10);  // 0x300B := 0, true when the drive took it
bool TakeLimit(const MotionTarget& t, bool positive, int64_t position);

struct Run {
  int64_t distance = 0;  // counts
  int64_t speed = 400;
  int64_t accelerationMs = 100;
  int64_t waitMs = 500;
  int mode = 1;          // 0 single, 1 back and forth
};
std::string CheckRun(MotionForm form, const Run& run, int speedLimit);
std::string CheckLimits(bool positiveSet, bool negativeSet, int64_t positive, int64_t negative);

enum Start { kStarted, kWriteFailed, kStopped };
// The run's writes, each after a look at `stop` (the stop button or the
// dialog closing): a stop seen between steps writes the halt 0x3017 := 0
// and ends the start.
Start StartRun(const MotionTarget& t, const Run& run, bool forward, const std::function<bool()>& stop);
bool Halt(const MotionTarget& t, int tries = 10);  // 0x3017 := 0, true when the drive took it

struct Watch {
  int stop = 0;          // motiondrive::Stop code; non-zero ends the worker
  bool havePosition = false;
  int32_t position = 0;
  bool haveFinished = false;
  uint32_t finished = 0;
};
// One worker cycle: the watch, keep-alive 60, the position and (while a
// single run is watched) the in-position flag 0x3041.
Watch WatchPass(const MotionTarget& t, uint16_t positionRegister, bool watchRun);

}  // namespace positionjog
