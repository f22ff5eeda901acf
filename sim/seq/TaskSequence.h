// The simulated drive's preset tasks and MAC block. The position task
// (segments 0x170C + 5i, run settings 0x1700-0x1705) runs after 0x302F
// goes 0 then 90: the running segment 0x175C steps from the start segment
// through the count, once or cyclically. The run is kept alive by the
// alternating writes 0xC35A / 0x035A to 0x302F; without one for longer than
// the watchdog, or on a write of 0, it stops. Given the drive's motion, the
// running task moves its axis: each segment its distance (0x170C + 5i,
// counts) evenly over the segment's time. The MAC block at 0xFFC0 takes
// eight bytes only when the last two are the CRC-16/MODBUS of the first six
// (high byte first).
#pragma once

#include <cstdint>
#include <memory>

#include "MotionSequence.h"
#include "RegisterMap.h"

namespace sim {

struct TaskOptions {
  int segmentMs = 300;   // time each segment runs
  int watchdogMs = 600;  // keep-alive time-out
};

class TaskSequence;

std::shared_ptr<TaskSequence> InstallTaskSequence(RegisterMap& map, const TaskOptions& options = {},
                                                  std::shared_ptr<MotionSequence> motion = nullptr);

// Test knobs.
bool TaskRunning(const std::shared_ptr<TaskSequence>& seq);
int TaskWatchdogTrips(const std::shared_ptr<TaskSequence>& seq);
int TaskRunsStarted(const std::shared_ptr<TaskSequence>& seq);
// Keep-alive writes seen, and how many repeated the value before them.
int TaskKeepAlives(const std::shared_ptr<TaskSequence>& seq);
int TaskKeepAliveRepeats(const std::shared_ptr<TaskSequence>& seq);

}  // namespace sim
