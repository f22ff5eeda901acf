#include "EmergencyStopWrite.h"

#include <functional>
#include <mutex>

#include "CDriveAccessLock.h"
#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "LinkOperations.h"
#include "RequestSentNotice.h"

namespace estop {

Failure WriteSerial(CInterfaceModbusRtu* drive, uint32_t value, int* exceptionCode) {
  if (drive == nullptr) return Failure::kPortClosed;
  CDriveAccessLock::First first;
  // The write and its error under one hold of the lock, so that no other
  // request's outcome is taken for the write's.
  std::unique_lock<CDriveAccessLock> hold;
  if (auto* oper = dynamic_cast<CModbusRTUOper*>(drive)) {
    hold = std::unique_lock<CDriveAccessLock>(oper->Lock());
    if (oper->Lock().FirstTryWentThrough()) return Failure::kNone;
  }
  if (drive->WriteRegister16(kRegister, value, kTries)) return Failure::kNone;
  if (!IsPortOpen(drive)) return Failure::kPortClosed;
  const int error = LastLinkError(drive);
  if (error >= 1 && error <= 255) {
    if (exceptionCode) *exceptionCode = error;
    return Failure::kRefused;
  }
  return error == 0 ? Failure::kNoReply : Failure::kDamagedReply;
}

void HandFirstTry(CDriveAccessLock::Turn& turn, CInterfaceModbusRtu* drive, uint32_t value) {
  if (!dynamic_cast<CModbusRTUOper*>(drive)) return;
  // One try only: the holder's thread (a poll, a window's worker) is kept
  // no longer than one request; the rest are the stop's own. A notice on
  // that thread waits for the holder's own request to leave, not this one.
  turn.HandFirstTry([drive, value] {
    const RequestSentNotice notTheHolders(std::function<void()>{});
    return drive->WriteRegister16(kRegister, value, 1) != 0;
  });
}

}  // namespace estop
