#pragma once
#include <cstdint>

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
// drive's exception code when it refused the write.
Failure WriteSerial(CInterfaceModbusRtu* drive, uint32_t value, int* exceptionCode = nullptr);

}  // namespace estop
