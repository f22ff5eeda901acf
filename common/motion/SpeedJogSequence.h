#pragma once
#include <cstdint>
#include <string>

#include "MotionTarget.h"

// The speed JOG's drive work: the switch-on writes, the hold-to-run speed
// and the worker's command word 0x2000.
namespace speedjog {

enum State { kIdle = 0, kSwitchingOff = 1, kOn = 2, kForward = 3, kReverse = 4 };
// The command word a state keeps the drive in (0 for none).
uint32_t CommandWord(int state);

int SpeedLimit(const MotionTarget& t);  // 0x0011, 3000 when unread
int AccelerationLimit(MotionForm form, int speed);
std::string CheckJog(MotionForm form, int64_t speed, int64_t accelerationMs, int speedLimit);
// Empty on success, else "设备通信异常".
std::string SwitchOn(const MotionTarget& t, MotionForm form, int speed, int accelerationMs);
// 0x2000 := 0x41; true when the drive took it.
bool SwitchOff(const MotionTarget& t, int tries = 10);
void Press(const MotionTarget& t, int speed);
bool Release(const MotionTarget& t, int tries = 10);  // 0x1406 := 0; true when the drive took it
// One worker cycle: the watch, then the command word of the state.
// Returns the motiondrive::Stop code.
int WatchPass(const MotionTarget& t, int state);

}  // namespace speedjog
