#pragma once
#include <cstdint>

#include "MotionTarget.h"

// Register access and the drive checks every motion sequence shares.
namespace motiondrive {

bool Write16(const MotionTarget& t, uint16_t reg, uint32_t value, int tries = 10);
bool Read16(const MotionTarget& t, uint16_t reg, uint32_t& value, int tries = 10);
bool Write32(const MotionTarget& t, uint16_t reg, uint32_t value, int tries = 10);
bool Read32(const MotionTarget& t, uint16_t reg, uint32_t& value, int tries = 10);

// Why a worker must stop the motion: 0 none, 1 fault, 2 emergency stop,
// 3 link lost.
enum Stop { kNoStop = 0, kFaultStop = 1, kEmergencyStop = 2, kLinkLost = 3 };
// One look at the drive: the link flag, the status word (bits 13-12 = 3 is a
// fault) and the emergency-stop state 0x2002 (without emergencyStop, a
// watch that stops for a fault only: the status word alone); a read that
// finds no answer in kWatchTries tries is a lost link.
constexpr int kWatchTries = 2;
int WatchStop(const MotionTarget& t, bool emergencyStop = true);
// The worker's message for a stop code ("设备故障", "设备急停", "通信已断开").
const char* StopText(int code);

bool EmergencyStopActive(const MotionTarget& t);  // 0x2002, 5 tries
bool ClearEmergencyStop(const MotionTarget& t);   // 0x2002 := 0
// The target's pole rule (its reads, on the calling worker): true when the
// action must stop. A target without one: false.
bool PoleUnidentified(const MotionTarget& t);

}  // namespace motiondrive
