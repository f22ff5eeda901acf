#include "EcatStatusPoll.h"

#include "EcatSysParam.h"

namespace ecat {

void EcatStatusPoll::PollDeviceStatus() {
  std::shared_ptr<CInterfaceModbusRtu> master = m_sys.GetMaster();
  if (!master) {
    // No scan has found a slave yet.
    m_sys.m_bConnected = 0;
    return;
  }
  if (!master->IsPortOpen()) {
    m_sys.m_bConnected = 0;
    if (m_nReconnectAllowed.load() && m_sys.m_bEnableReconnect) master->Reconnect();
  }
  // Word order and device type first; their failure (a slave gone or a
  // silent segment fails each try at once) drops the link.
  m_sys.ReadDeviceType();
  const uint8_t station = m_sys.m_nStation;
  if (!m_sys.m_bConnected) {
    if (master->IsPortOpen()) master->ClosePort();
    return;
  }
  // A read that failed because the slave is gone from the segment, or
  // because no frames come back, ends the pass at once: the link counts as
  // lost now, not after the remaining reads have waited out their tries.
  const auto lost = [&](int ok) {
    if (ok || !master->LastFailureLostLink()) return false;
    m_sys.m_bConnected = 0;
    master->ClosePort();
    return true;
  };
  int v = 0;
  int ok = master->ReadRegister32(station, 0x303F, v, m_sys.m_nWordOrder, 1);
  if (ok) m_nFaultCode = static_cast<uint32_t>(v);
  if (lost(ok)) return;
  const int state = GetDriveState(m_sys, 10);
  m_nDriveState = state;
  m_sys.m_nLastDriveState = state;
  if (lost(state != 0)) return;
  // A stop register that does not answer counts as an emergency stop.
  int stop = 2;
  ok = master->ReadRegister16(station, 0x2002, stop, 10);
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
  ok = master->ReadRegister16(station, 0x0500, v, 3);
  if (ok) m_sys.m_nUnlockState = v == 1 ? 1 : 0;
  lost(ok);
}

}  // namespace ecat
