// The measurement page's drive work and derived values, without widgets:
// the scale of the feedback, the point grid, the speed and ramp limits,
// the motion profile, servo on and off, the keep-alive pass that holds the
// drive in its motion mode and runs the homing, and the position poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CompensationTable.h"
#include "DriveLink.h"

namespace precision {

// The page's program: the EtherCAT program's page (linear axis) writes its
// profile as entered, takes its scale from P0030 alone and starts homing in
// mode 10.
struct MeasureForm {
  AxisKind kind = AxisKind::Linear;
  bool ethercat = false;
};

struct FeedbackScale {
  double countsPerRev = 1048576;  // ball screw, rotary
  double lengthPerCount = 1048576;  // linear: mm per count, until read
  bool linearKnown = false;         // the linear scale was read
  uint16_t positionRegister = 0x0924;
  bool loadTravelRead = false;
  double loadTravel = 10.0;  // ball screw: mm per motor revolution (0x1A51)
};

FeedbackScale DetectScale(DriveLink& d, const MeasureForm& form);
// Feedback counts per position unit; 0 when unknown.
double CountsPerUnit(const MeasureForm& form, const FeedbackScale& s);
double UserPosition(const MeasureForm& form, const FeedbackScale& s, int64_t counts);
// Travel per revolution the speed limits work with (360 on the rotary kind).
double Travel(const MeasureForm& form, const FeedbackScale& s);

// End and count from start, end and interval: the range holds whole
// intervals, but for the fraction of a unit its span may have beyond them.
// False (nothing changed) for an interval of 0.
bool RecomputePointGrid(double start, double& end, double interval, int& points);
int AccTimeLimit(const MeasureForm& form, int speed, double travel);
struct SpeedRange {
  int low = 1, high = 0;
};
SpeedRange ReadSpeedRange(DriveLink& d, double travel);
// Load travel from pitch P and gear N over M; false (and a reason) for a
// text that is not wholly one whole number, or gear terms or a pitch below 1.
// An empty text gives false without a reason.
bool ComputeLoadTravel(const std::string& pitch, const std::string& gearN, const std::string& gearM, double& travel,
                       std::string& error);
// 0x1A51 := the travel in hundredths; false when it does not fit 16 bits or
// the write failed. `written` receives the value the drive now holds.
bool WriteLoadTravel(DriveLink& d, double travel, double& written, std::string& error);

// The speed and ramp of the moves; an empty text on success.
std::string ApplyMotionProfile(DriveLink& d, const MeasureForm& form, int speed, int accTime, double travel);
// Servo on after the program's own readiness checks; empty on success.
std::string ServoOn(DriveLink& d, const MeasureForm& form, const FeedbackScale& scale, int speed, int accTime,
                    int homingMethod);
// True when the drive took all three writes.
bool ServoOff(DriveLink& d, int tries = kTries);
// The servo-off's writes one at a time (step 0 to kServoOffSteps - 1), for a
// stop whose message must not wait for all of them: true when the drive
// took the step's write.
constexpr int kServoOffSteps = 3;
bool ServoOffStep(DriveLink& d, int step, int tries);
void ClosePage(DriveLink& d, const MeasureForm& form);

// Keep-alive states.
enum KeepAlive : int { kKeepServo = 2, kStartHoming = 3, kHoming = 4, kStopHoming = 5, kHomingDone = 6, kPositioning = 7 };
// Why a keep-alive worker stopped: 0 none, 1 fault, 2 emergency stop, 3 link lost.
// 0, or why the axis must stop: 1 fault, 2 emergency stop, kWatchLinkLost (no
// link, or the status word or the stop register unanswered in kWatchTries
// tries).
constexpr int kWatchLinkLost = 3;
constexpr int kWatchTries = 2;
int WatchDrive(DriveLink& d);
const char* WatchText(int code);
// One pass: the watch, the state's action and the motion mode write.
// homingResult(0) when homing is done, (2) when it failed. Returns the watch code.
int KeepAlivePass(DriveLink& d, const MeasureForm& form, std::atomic<int>& state,
                  const std::function<void(int)>& homingResult);

// The homing stop: 0x302E := 0, then the positioning mode follows (mode 10
// first, as the pass writes on leaving the homing). A stop the drive must
// confirm: true when it took the homing command.
bool StopHoming(DriveLink& d, std::atomic<int>& state, int tries);

struct PositionSample {
  bool homed = false;
  bool ok = false;
  int32_t counts = 0;
};
PositionSample PollPosition(DriveLink& d, uint16_t positionRegister);

// The homing methods the page offers: -5, -2, -1 and 1 to 35.
std::vector<int> HomingMethods();
// 0x132D as a signed method, 1 when it cannot be read.
int ReadHomingMethod(DriveLink& d);

}  // namespace precision
