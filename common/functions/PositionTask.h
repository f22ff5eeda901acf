#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MotionTarget.h"
#include "TaskFiles.h"

// The drive's preset position task: 16 segments of distance, speed,
// acceleration time and wait time at 0x170C + 5i, the run settings, the run
// command 0x302F with its keep-alive and the running segment 0x175C.
namespace positiontask {

constexpr int kSegments = 16;
constexpr uint16_t kSegmentBase = 0x170C, kSegmentStride = 5;
constexpr uint16_t kRunMode = 0x1700, kCount = 0x1701, kCommandType = 0x1704, kStart = 0x1705;
constexpr uint16_t kRunningSegment = 0x175C, kRunCommand = 0x302F;
constexpr uint16_t kStartValue = 90, kKeepAliveA = 0xC35A, kKeepAliveB = 0x035A;
constexpr uint16_t kSpeedLimitRegister = 0x0011, kEncoderResolution = 0x0105, kLinearTravel = 0x0031;
constexpr uint16_t kGearNumerator = 0x1303, kGearDenominator = 0x1305;
constexpr int64_t kMinDistance = -1073741823, kMaxDistance = 1073741824;
constexpr int kMaxWait = 10000;

// Registers of segment i (0 to 15).
inline uint16_t DistanceRegister(int i) { return static_cast<uint16_t>(kSegmentBase + kSegmentStride * i); }
inline uint16_t SpeedRegister(int i) { return static_cast<uint16_t>(DistanceRegister(i) + 2); }
inline uint16_t RampRegister(int i) { return static_cast<uint16_t>(DistanceRegister(i) + 3); }
inline uint16_t WaitRegister(int i) { return static_cast<uint16_t>(DistanceRegister(i) + 4); }
// The parameter code of a register: "P", the high byte in hexadecimal, the
// low byte in decimal ("P1712" for 0x170C).
std::string CodeOf(uint16_t reg);

// Drop-list indices of the run settings; -1 when a list has no selection.
struct RunSettings {
  int mode = 0;         // 0 single pass, 1 cyclic
  int start = 0;        // start segment index
  int end = 0;          // end segment index
  int commandType = 0;  // 0 relative, 1 absolute
};

// 16 rows numbered 1 to 16 with the given speed.
std::vector<PositionSegment> DefaultSegments(int64_t speed);
// speed x 5000 / 1000, at most 5000 (0 for a speed below 1).
int MaxAccTime(int64_t speed);

// The editor's checks in their order; empty when the values may be stored,
// else the message. accLimit is the acceleration time's upper limit.
std::string CheckEditor(const PositionSegment& s, int maxSpeed, int accLimit);

// Lower and upper raw limit of a parameter; false when it is not known.
using LimitLookup = std::function<bool(const std::string& code, double& min, double& max)>;
// Every value of the table and the run settings checked before anything is
// written: the editor's ranges, the catalogue's limits of the segment
// registers (when known) and the 16-bit register width of the speed, the
// acceleration register value and the wait time. Empty when the table may
// go down, else the message naming the register's parameter code.
std::string CheckDownload(const std::vector<PositionSegment>& segments, const RunSettings& settings, int maxSpeed,
                          const LimitLookup& limits = {});

// Acceleration register value: accTime x 1000 / speed, truncated (speed > 0).
uint32_t RampValue(int64_t accTime, int64_t speed);
// Acceleration time from the register: value x speed / 1000, truncated.
int64_t AccTimeOf(uint32_t ramp, int64_t speed);

// True when the caller's sequence must end at its next step (a stop came).
using Quit = std::function<bool()>;

// Writes the 16 segments and the four run settings, 10 tries each, in
// order; false at the first failed write, or before the next write once
// quit is true. Callers check the table first.
bool Download(const MotionTarget& t, const std::vector<PositionSegment>& segments, const RunSettings& settings,
              const Quit& quit = {});

struct LoadResult {
  int segmentsRead = 0;  // segments read whole before the first failed read
  // Run settings read (each only used when it was read).
  bool modeRead = false, startRead = false, countRead = false, commandTypeRead = false;
  uint32_t mode = 0, start = 0, count = 0, commandType = 0;
};
// Reads the table into segments (the first failed read ends the loop) and,
// with settings, the run settings.
LoadResult Load(const MotionTarget& t, std::vector<PositionSegment>& segments, bool settings);

// Distance in revolutions (rotary) or millimetres (linear).
double Travel(int64_t distance, int32_t gearNumerator, int32_t gearDenominator, double scale, bool linear);

// What the dialog reads when it opens.
struct Opening {
  double travelScale = 1048576.0;
  int32_t gearNumerator = 1048576, gearDenominator = 10000;
  int maxSpeed = 1000;
};
// withLinearTravel: the linear motor's travel register 0x0031 is tried
// before P0030. The unlock write comes first for a linear motor.
Opening ReadOpening(const MotionTarget& t, bool withLinearTravel);

// The keep-alive value of the next pass: 0xC35A and 0x035A by turns, one
// turn for the whole program run. Advance moves the turn on.
uint16_t KeepAliveValue();
void AdvanceKeepAlive();

// Starts the run: a pause of 100 ms, then 0x302F := 0 and := 90; false
// without the start once quit is true (the pause ends early then).
bool Start(const MotionTarget& t, const Quit& quit = {});
// 0x302F := 0.
bool Stop(const MotionTarget& t, int tries = 10);

// One pass of the run's poll.
struct Pass {
  int stop = 0;              // serial form: 1 fault, 3 link lost
  bool segmentRead = false;  // 0x175C was read
  uint32_t segment = 0;
  bool keepAliveFailed = false;  // EtherCAT form: the keep-alive write failed
  uint16_t keepAlive = 0;        // the value written
};
Pass RunPass(const MotionTarget& t, MotionForm form);

}  // namespace positiontask
