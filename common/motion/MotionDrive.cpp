#include "MotionDrive.h"

#include "CDriveAccessLock.h"
#include "CInterfaceModbusRtu.h"
#include "DriveServices.h"

namespace motiondrive {

bool Write16(const MotionTarget& t, uint16_t reg, uint32_t value, int tries) {
  return t.drive && t.drive->WriteRegister16(reg, value & 0xFFFF, tries) != 0;
}

bool Read16(const MotionTarget& t, uint16_t reg, uint32_t& value, int tries) {
  uint32_t v = 0;
  if (!t.drive || !t.drive->ReadRegister16(reg, v, tries)) return false;
  value = v & 0xFFFF;
  return true;
}

bool Write32(const MotionTarget& t, uint16_t reg, uint32_t value, int tries) {
  return t.drive && t.drive->WriteRegister32(reg, value, t.WordOrder(), tries) != 0;
}

bool Read32(const MotionTarget& t, uint16_t reg, uint32_t& value, int tries) {
  uint32_t v = 0;  // a failed read leaves the caller's value alone
  if (!t.drive || !t.drive->ReadRegister32(reg, v, t.WordOrder(), tries)) return false;
  value = v;
  return true;
}

int WatchStop(const MotionTarget& t, bool emergencyStop) {
  if (!t.IsConnected()) return kLinkLost;
  // The axis may be moving: this look goes before other windows' work on
  // the line and passes a request of theirs between its tries, so a drive
  // that stopped answering is found within its own few tries (not after
  // the status poll's ten).
  CDriveAccessLock::Urgent urgent;
  // An unanswered status read while the axis may move is a lost link, found
  // within a few reply times (not the drive-access's full tries).
  const int state = GetDriveState(t.drive, kWatchTries);
  if (state == kDriveNoAnswer || !t.IsConnected()) return kLinkLost;
  if (state == kDriveFault) return kFaultStop;
  if (!emergencyStop) return kNoStop;
  uint32_t e = 0;
  if (!Read16(t, 0x2002, e, kWatchTries)) return kLinkLost;
  return e != 0 ? kEmergencyStop : kNoStop;
}

const char* StopText(int code) {
  switch (code) {
    case kFaultStop: return "设备故障";
    case kEmergencyStop: return "设备急停";
    case kLinkLost: return "通信已断开";
    default: return "";
  }
}

bool EmergencyStopActive(const MotionTarget& t) {
  uint32_t e = 0;
  return Read16(t, 0x2002, e, 5) && e != 0;
}

bool ClearEmergencyStop(const MotionTarget& t) { return Write16(t, 0x2002, 0); }

bool PoleUnidentified(const MotionTarget& t) { return t.poleUnidentified && t.poleUnidentified(); }

}  // namespace motiondrive
