#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MotionTarget.h"
#include "PositionTask.h"
#include "TaskFiles.h"

// The drive's preset speed table: 16 segments of speed, run time (0.1 of the
// time unit) and ramp choice at 0x1614 + 3i, the run mode 0x1600, the end
// segment 0x1601 and the time unit 0x1602. The four ramp pairs P1603 to
// P1610 go through their parameters.
namespace speedtask {

constexpr int kSegments = 16;
constexpr uint16_t kSegmentBase = 0x1614, kSegmentStride = 3;
constexpr uint16_t kRunMode = 0x1600, kEndSegment = 0x1601, kTimeUnit = 0x1602;
constexpr const char* kRampCodes[8] = {"P1603", "P1604", "P1605", "P1606", "P1607", "P1608", "P1609", "P1610"};

inline uint16_t SpeedRegister(int i) { return static_cast<uint16_t>(kSegmentBase + kSegmentStride * i); }
inline uint16_t TimeRegister(int i) { return static_cast<uint16_t>(SpeedRegister(i) + 1); }
inline uint16_t RampRegister(int i) { return static_cast<uint16_t>(SpeedRegister(i) + 2); }
// "P1620", "P1623" ... "P1665".
std::string SpeedCode(int i);

struct RunSettings {
  int mode = 0;      // 0 single, 1 cyclic, 2 switched by a digital input
  int end = 0;       // end segment index
  int timeUnit = 0;  // 0 seconds, 1 minutes
};

// 16 rows numbered 1 to 16, each with its speed code.
std::vector<SpeedSegment> DefaultSegments();
// The run time register value: runTime x 10, truncated.
int64_t TimeValue(double runTime);

// Every value checked before anything is written: speed within the
// catalogue's limits of its parameter (when known) and the signed 16-bit
// register, run time within [0.0, 6553.5], ramp 0 to 4, the run settings
// selected. Empty when the table may go down, else the message naming the
// parameter code.
std::string CheckDownload(const std::vector<SpeedSegment>& segments, const RunSettings& settings,
                          const positiontask::LimitLookup& limits = {});

// Writes the 48 table registers and the three run settings; false at the
// first failed write.
bool Download(const MotionTarget& t, const std::vector<SpeedSegment>& segments, const RunSettings& settings);

struct LoadResult {
  int segmentsRead = 0;
  bool modeRead = false, endRead = false, unitRead = false;
  uint32_t mode = 0, end = 0, unit = 0;
};
LoadResult Load(const MotionTarget& t, std::vector<SpeedSegment>& segments);

}  // namespace speedtask
