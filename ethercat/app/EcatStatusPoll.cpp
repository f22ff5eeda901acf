#include "EcatStatusPoll.h"

#include <functional>
#include <optional>

#include "EcStepAside.h"
#include "EcatSysParam.h"

namespace ecat {

std::string EcatStatusPoll::OfflineReason() const {
  std::lock_guard<std::mutex> g(m_reasonLock);
  return m_strOfflineReason;
}

void EcatStatusPoll::SetOfflineReason(std::string reason) {
  std::lock_guard<std::mutex> g(m_reasonLock);
  m_strOfflineReason = std::move(reason);
}

void EcatStatusPoll::PollDeviceStatus() {
  std::shared_ptr<CInterfaceModbusRtu> master = m_sys.GetMaster();
  if (!master) {
    // No scan has found a slave yet.
    m_sys.m_bConnected = 0;
    return;
  }
  if (!master->IsPortOpen()) {
    m_sys.m_bConnected = 0;
    if (m_nReconnectAllowed.load() && m_sys.m_bEnableReconnect && !master->Reconnect())
      SetOfflineReason(master->GetLastErrorText());
  }
  // While another caller's transfer to the slave has just timed out, this
  // pass gives way (its reads fail at once, nothing sent, nothing closed or
  // reported): that caller's stop goes out next, not after one more reply
  // time-out of the poll's own. One pass in a row at most, so that a
  // window reading a silent slave again and again does not keep the link
  // from being found lost.
  const int gaveWayBefore = m_nGaveWay;
  m_nGaveWay = 0;
  std::optional<EcStepAside> giveWay;
  if (gaveWayBefore < kGiveWayPasses) giveWay.emplace();
  const auto gaveWay = [&] {
    if (!master->LastFailureSteppedAside()) return false;
    m_nGaveWay = gaveWayBefore + 1;
    return true;
  };
  // The slave check of every slave, not only the selected: one that was
  // power-cycled is set up again, so that transfers to it go on.
  if (master->IsPortOpen()) master->CheckSlaves();
  // Word order and device type first; their failure (a slave gone or a
  // silent segment fails each try at once) drops the link.
  if (!m_sys.ReadDeviceType() && gaveWay()) return;
  const uint8_t station = m_sys.m_nStation;
  // The network is closed only when the adapter or the link is down: one
  // slave silent, gone or in INIT is that slave's failure, and the others'
  // transfers (a whole-machine run) go on.
  const auto closeWhenLinkDown = [&] {
    if (!master->IsLinkAlive()) master->ClosePort();
  };
  if (!m_sys.m_bConnected) {
    if (master->IsPortOpen()) {
      SetOfflineReason(master->GetLastErrorText());
      closeWhenLinkDown();
    }
    return;
  }
  SetOfflineReason(std::string());
  // A read that failed because the slave is gone from the segment, because
  // no frames come back or because the slave let it time out, ends the pass
  // at once: the selected slave counts as offline now, not after the
  // remaining reads have waited out their tries.
  const auto lost = [&](int ok) {
    if (!ok && gaveWay()) return true;
    if (ok || !(master->LastFailureLostLink() || master->LastFailureTimedOut())) return false;
    SetOfflineReason(master->GetLastErrorText());
    m_sys.m_bConnected = 0;
    closeWhenLinkDown();
    return true;
  };
  // A read's tries, one at a time: a slave gone or silent ends them (each
  // try at a silent slave waits out the master's reply time-out).
  const auto tries = [&](int n, const std::function<int()>& once) {
    int r = 0;
    for (int t = 0; t < n && !(r = once()); ++t)
      if (master->LastFailureLostLink() || master->LastFailureTimedOut() || master->LastFailureSteppedAside()) break;
    return r;
  };
  int v = 0;
  int ok = master->ReadRegister32(station, 0x303F, v, m_sys.m_nWordOrder, 1);
  if (ok) m_nFaultCode = static_cast<uint32_t>(v);
  if (lost(ok)) return;
  const int state = tries(10, [&] { return GetDriveState(m_sys, 1); });
  m_nDriveState = state;
  m_sys.m_nLastDriveState = state;
  if (lost(state != 0)) return;
  // A stop register that does not answer counts as an emergency stop.
  int stop = 2;
  ok = tries(10, [&] { return master->ReadRegister16(station, 0x2002, stop, 1); });
  m_nEmergencyStop = stop != 0 ? 1 : 0;
  if (lost(ok)) return;
  ok = master->ReadRegister16(station, 0x0902, v, 1);
  if (ok) m_nTorque = static_cast<int16_t>(v);
  if (lost(ok)) return;
  ok = master->ReadRegister16(station, 0x0904, v, 1);
  if (ok) m_nSpeed = static_cast<int16_t>(v);
  if (lost(ok)) return;
  ok = master->ReadRegister32(station, 0x0922, v, m_sys.m_nWordOrder, 1);
  if (ok) m_nPosition = static_cast<int32_t>(v);
  if (lost(ok)) return;
  ok = tries(3, [&] { return master->ReadRegister16(station, 0x0500, v, 1); });
  if (ok) m_sys.m_nUnlockState = v == 1 ? 1 : 0;
  lost(ok);
}

}  // namespace ecat
