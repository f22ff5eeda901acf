#include "EcatEmergencyStop.h"

#include <chrono>
#include <memory>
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
  estop::Failure failure = estop::Failure::kNotTaken;
  const auto failed = [&](const std::string& text, bool lostLink, bool timedOut) {
    why = text;
    failure = !master->IsPortOpen() || lostLink ? estop::Failure::kPortClosed
              : timedOut                        ? estop::Failure::kNoReply
                                                : estop::Failure::kNotTaken;
  };
  auto* const ecm = dynamic_cast<CECATMaster*>(master);
  // Not sent: the slave check is setting the slave up again. The next try
  // once it is done with it.
  const auto afterSetUp = [&] {
    while (ecm->SettingUp(station) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // The tries after a first one handed over: at least one, and none
  // begun once the time is up.
  int made = 0, handedFirst = 0;
  const auto another = [&] { return made < estop::kTries && (made == 0 || Clock::now() < until); };
  // The turn taken at the click is taken here, and held through the
  // worker's own first try; the later ones take their turns one by one.
  std::unique_lock<CDriveAccessLock> hold;
  if (ecm) {
    // A holder made the first try and it went through: no need to wait
    // for that holder to let the master go.
    if (ecm->Lock().AwaitHandedTry()) {
      if (tries) *tries = 1;
      return estop::Failure::kNone;
    }
    // It failed while another thread still holds the master (its transfer
    // waiting out a hung slave's reply time-out, the slave check's steps):
    // the retries are handed to that thread too, each the same one
    // transfer, rather than waiting for it to let the master go.
    auto record = std::make_shared<CECATMaster::HandedFailure>();
    handedFirst = ecm->Lock().HandedTryFailed() ? 1 : 0;
    while (ecm->Lock().HandedTryFailed() && another()) {
      afterSetUp();
      const bool handed = ecm->Lock().HandTryAgain([ecm, station, value, record] {
        *record = CECATMaster::HandedFailure{};
        return ecm->WriteForHandedTurn(station, estop::kRegister, value, record.get()) != 0;
      });
      if (!handed) break;  // the master free for the turn: the worker's own tries
      ++made;
      if (tries) *tries = handedFirst + made;
      if (ecm->Lock().AwaitHandedTry()) return estop::Failure::kNone;
      if (!ecm->Lock().HandedTryFailed()) break;  // not made: the turn came first
      failed(record->text, record->linkLost, record->timedOut);
    }
    if (made > 0 && !another()) return failure;
    hold = std::unique_lock<CDriveAccessLock>(ecm->Lock());
    if (ecm->Lock().FirstTryWentThrough()) {
      if (tries) *tries = 1;
      return estop::Failure::kNone;
    }
  }
  for (; another(); ++made) {
    if (tries) *tries = handedFirst + made + 1;
    const bool written = master->WriteRegister16(station, estop::kRegister, value, 1) != 0;
    if (hold.owns_lock()) hold.unlock();
    if (written) return estop::Failure::kNone;
    failed(master->GetLastErrorText(), master->LastFailureLostLink(), master->LastFailureTimedOut());
    if (ecm && master->LastFailureSteppedAside()) afterSetUp();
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
