#include "EcatEmergencyStop.h"

#include <chrono>

#include "CDriveAccessLock.h"
#include "EcatInterfaceModbusRtu.h"

namespace ecat {

estop::Failure WriteEmergencyStop(CInterfaceModbusRtu* master, uint8_t station, uint16_t value, std::string& why,
                                  int* tries) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(kEmergencyStopAnswerMs);
  if (tries) *tries = 0;
  if (master == nullptr || !master->IsPortOpen()) {
    why.clear();
    return estop::Failure::kPortClosed;
  }
  // Its turn at the master comes before every caller already waiting, and
  // a holder between two tries of its request lets it pass.
  CDriveAccessLock::First first;
  estop::Failure failure = estop::Failure::kNotTaken;
  for (int t = 0; t < estop::kTries && (t == 0 || Clock::now() < until); ++t) {
    if (tries) ++*tries;
    if (master->WriteRegister16(station, estop::kRegister, value, 1)) return estop::Failure::kNone;
    why = master->GetLastErrorText();
    failure = !master->IsPortOpen() || master->LastFailureLostLink() ? estop::Failure::kPortClosed
              : master->LastFailureTimedOut()                         ? estop::Failure::kNoReply
                                                                      : estop::Failure::kNotTaken;
  }
  return failure;
}

}  // namespace ecat
