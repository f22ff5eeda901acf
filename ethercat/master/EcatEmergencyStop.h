#pragma once
#include <cstdint>
#include <string>

#include "EmergencyStopWrite.h"

namespace ecat {

class CInterfaceModbusRtu;

// The emergency stop's write to one slave: 0x2002 := value in up to
// estop::kTries transfers (each one the master's transfer with its SDO
// time-out), so that a request lost on the way is made again. Each
// transfer's turn at the master's lock comes before every caller already
// waiting, and a caller between two of its tries steps aside for it, as on
// the serial line (CDriveAccessLock::First). No try starts
// once kAnswerMs have passed: a slave silent that long is not reached in
// time to be of use, and the user is told at once. why receives the
// master's reason of the last failed try.
constexpr int kEmergencyStopAnswerMs = 1000;
estop::Failure WriteEmergencyStop(CInterfaceModbusRtu* master, uint8_t station, uint16_t value, std::string& why,
                                  int* tries = nullptr);

}  // namespace ecat
