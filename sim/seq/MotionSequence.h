// The simulated drive's motion: the position follows the position JOG
// (0x300B), the positioning run (0x3017, in-position 0x3041), the speed
// JOG's command word (0x2000), the inertia estimation's JOG word (0x200A:
// 17 forward, 33 reverse at the speed 0x1A06, kept alive by its writes) and homing (0x302E -> result 0x302D, the
// axis travelling to the origin, then the homed flag 0x3028, cleared by a
// new enable); the status read-outs 0x0902 (torque), 0x0904 (speed) and
// 0x0922 (position) follow the motion. The
// commissioning modes are kept alive by their writes: when a program stops
// writing 0x3000 (modes 60, 70) or 0x2000 (speed JOG) for longer than the
// watchdog, the motion stops and the servo drops. An emergency stop
// (0x2002) or a fault stops the motion too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "RegisterMap.h"

namespace sim {

struct MotionOptions {
  int homingMs = 1500;       // time a homing takes
  bool homingFails = false;  // homing ends with result 2
  int watchdogMs = 600;      // keep-alive time-out
  // Timed injections, in ms after the sequence was installed (-1: never);
  // they take effect at the next register access after that time.
  int estopAfterMs = -1;
  int faultAfterMs = -1;
  uint32_t faultCode = 0x00000E10;
  int linkLossAfterMs = -1;
  std::function<void()> loseLink;  // what link loss does (the drive stops answering)
};

extern const char kMotionUsage[];
// Parses one motion option at argv[i] (advancing i past its value): 1 when
// taken, 0 when not a motion option, -1 with error on a bad value.
int ParseMotionOption(int argc, char** argv, int& i, MotionOptions& options, std::string& error);

class MotionSequence;

// Installs the motion registers and hooks into the map. The returned object
// keeps the state; the hooks hold it too.
std::shared_ptr<MotionSequence> InstallMotionSequence(RegisterMap& map, const MotionOptions& options = {});

// Test and command-line knobs.
void SetEmergencyStop(RegisterMap& map, bool active);  // 0x2002
// Position counts since start (the same value as the feedback registers).
int32_t MotionPosition(const std::shared_ptr<MotionSequence>& seq);
// Puts the axis at a position (counts), as if it had been moved there.
void SetMotionPosition(const std::shared_ptr<MotionSequence>& seq, int32_t counts);
// Moves the axis by counts, as a sequence of the drive's own (a task) does.
void MoveMotion(const std::shared_ptr<MotionSequence>& seq, double counts);
// Makes the next homings fail (result 2) or succeed.
void SetHomingFails(const std::shared_ptr<MotionSequence>& seq, bool fails);
// The time the next homings take.
void SetHomingMs(const std::shared_ptr<MotionSequence>& seq, int ms);
// Number of times the keep-alive watchdog stopped the motion.
int MotionWatchdogTrips(const std::shared_ptr<MotionSequence>& seq);

}  // namespace sim
