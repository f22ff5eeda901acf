#include "EcatEmergencyStop.h"

#include <chrono>
#include <thread>

#include "CECATMaster.h"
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
  // The turn taken at the click is taken here, and held through the
  // worker's own first try; the later ones take their turns one by one.
  std::unique_lock<CDriveAccessLock> hold;
  auto* const ecm = dynamic_cast<CECATMaster*>(master);
  if (ecm) {
    // A holder made the first try and it went through: no need to wait
    // for that holder to let the master go.
    if (ecm->Lock().AwaitHandedTry()) {
      if (tries) *tries = 1;
      return estop::Failure::kNone;
    }
    hold = std::unique_lock<CDriveAccessLock>(ecm->Lock());
    if (ecm->Lock().FirstTryWentThrough()) {
      if (tries) *tries = 1;
      return estop::Failure::kNone;
    }
  }
  estop::Failure failure = estop::Failure::kNotTaken;
  for (int t = 0; t < estop::kTries && (t == 0 || Clock::now() < until); ++t) {
    if (tries) ++*tries;
    const bool written = master->WriteRegister16(station, estop::kRegister, value, 1) != 0;
    if (hold.owns_lock()) hold.unlock();
    if (written) return estop::Failure::kNone;
    why = master->GetLastErrorText();
    failure = !master->IsPortOpen() || master->LastFailureLostLink() ? estop::Failure::kPortClosed
              : master->LastFailureTimedOut()                         ? estop::Failure::kNoReply
                                                                      : estop::Failure::kNotTaken;
    // Not sent: the slave check is setting the slave up again. The next try
    // once it is done with it.
    if (ecm && master->LastFailureSteppedAside())
      while (ecm->SettingUp(station) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return failure;
}

void HandFirstTry(CDriveAccessLock::Turn& turn, CInterfaceModbusRtu* master, uint8_t station, uint16_t value) {
  auto* ecm = dynamic_cast<CECATMaster*>(master);
  if (!ecm) return;
  turn.HandFirstTry([ecm, station, value] { return ecm->WriteForHandedTurn(station, estop::kRegister, value) != 0; },
                    station);
}

}  // namespace ecat
