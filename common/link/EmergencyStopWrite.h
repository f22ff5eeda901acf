#pragma once
#include <cstdint>

#include "CDriveAccessLock.h"

class CInterfaceModbusRtu;

// The emergency-stop register's write as the emergency-stop commands make
// it: its turn on the line comes before every request already waiting, and
// a request being tried lets it pass between two tries, so it waits for at
// most the exchange on the line.
namespace estop {

constexpr uint16_t kRegister = 0x2002;  // 1 stops the drive, 0 releases it
constexpr int kTries = 10;

// Why a write did not reach the drive.
enum class Failure { kNone, kPortClosed, kNoReply, kDamagedReply, kRefused, kNotTaken };

// Writes value to 0x2002 with kTries tries. exceptionCode receives the
// drive's exception code when it refused the write. Made on a turn taken at
// the click (CDriveAccessLock::First), a first try the holder made for it
// (HandFirstTry) and that went through is the write.
Failure WriteSerial(CInterfaceModbusRtu* drive, uint32_t value, int* exceptionCode = nullptr);

// Hands the write's first try to whoever holds the drive's lock when the
// turn comes, so that the frame goes out right after the exchange on the
// line. Nothing for a drive access without that lock.
void HandFirstTry(CDriveAccessLock::Turn& turn, CInterfaceModbusRtu* drive, uint32_t value);

}  // namespace estop
