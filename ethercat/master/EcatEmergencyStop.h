#pragma once
#include <cstdint>
#include <string>

#include "CDriveAccessLock.h"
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
// master's reason of the last failed try. Made on a turn taken at the click
// (CDriveAccessLock::First on a Turn), a first try that a holder made for it
// (HandFirstTry) and that went through is the write.
constexpr int kEmergencyStopAnswerMs = 1000;
estop::Failure WriteEmergencyStop(CInterfaceModbusRtu* master, uint8_t station, uint16_t value, std::string& why,
                                  int* tries = nullptr);

// Hands the write's first try, one transfer, to whoever holds the master
// when the turn comes (at its unlock, between two tries, or while its
// transfer waits for another slave's answer), so that it goes out right
// after the transfer on the line, or beside one that waits. Nothing for a
// drive access other than the master.
void HandFirstTry(CDriveAccessLock::Turn& turn, CInterfaceModbusRtu* master, uint8_t station, uint16_t value);

}  // namespace ecat
