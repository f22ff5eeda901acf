#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "HomingModes.h"
#include "MotionTarget.h"

// The homing dialog's drive work: its parameters, their ranges, the
// download, servo on and off, the homing command and the worker's watch.
struct HomingParams {
  int64_t acceleration = 1000;  // 0x1330
  int64_t highSpeed = 100;      // 0x132E
  int64_t lowSpeed = 10;        // 0x132F
  int64_t offset = 0;           // 0x1333, 32-bit
  double timeout = 500.0;       // s; 0x1331 in 0.01 s
  int offsetType = -1;          // index into P1353's options; -1: none
};

// What the two programs' homing dialogs differ in.
struct HomingForm {
  HomingTable table = HomingTable::kMain;
  int64_t offsetMin = -(int64_t(1) << 30);
  int64_t offsetMax = int64_t(1) << 30;
  std::string offsetRange;   // "[-1073741824, 1073741824]"
  bool offsetType = true;    // P1353 is read and written
  bool leaveModeOnClose = true;  // closing also writes 0x3000 := 40
  bool writeOnClose = true;  // closing leaves the drive off (servo, homing, mode)
};
HomingForm HomingFormFor(MotionForm form);

namespace homing {

constexpr uint16_t kMethod = 0x132D, kHighSpeed = 0x132E, kLowSpeed = 0x132F, kAcceleration = 0x1330,
                   kTimeout = 0x1331, kOffset = 0x1333, kResult = 0x302D, kCommand = 0x302E;
constexpr const char* kOffsetTypeCode = "P1353";

// Empty when every value is in range, else the message of the first one out.
std::string Check(const HomingParams& p, const HomingForm& form);
// Reads until the first failure, keeping the defaults for the rest.
// method receives the drive's method (signed) when it was read.
bool Read(const MotionTarget& t, const HomingForm& form, HomingParams& p, int& method, bool& methodRead);
// Writes method, values and offset type; false at once without a row.
bool Download(const MotionTarget& t, const HomingForm& form, const HomingModeItem* row, const HomingParams& p);
bool ServoOn(const MotionTarget& t);   // 0x3008 := 1, 0x3001 := 1
void ServoOff(const MotionTarget& t);  // 0x302E := 0, 0x3008 := 0, 0x3000 := 40
// The servo-off's writes one at a time (step 0 to kServoOffSteps - 1), each
// a stop the drive must confirm: true when it took it.
constexpr int kServoOffSteps = 3;
constexpr int kServoStep = 1;  // the servo's own 0x3008 := 0
bool ServoOffStep(const MotionTarget& t, int step, int tries);
void Command(const MotionTarget& t, bool start);
bool Stop(const MotionTarget& t, int tries);  // 0x302E := 0; true when the drive took it
// Closing the dialog: servo off, homing stopped, the mode left.
void Close(const MotionTarget& t, const HomingForm& form);

// Worker reports.
enum Report { kNothing = -1, kDone = 0, kFault = 1, kFailed = 2, kEmergency = 3, kLinkLost = 4 };
// One cycle of the worker: keep-alive 70, the stop watch, then (while
// `running`) the result register; a result clears `running`.
int WatchPass(const MotionTarget& t, std::atomic<int>& running);
const char* ReportText(int report);

}  // namespace homing
