#include "CModbusStreamPort.h"

#include <mutex>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "LinkOperations.h"

void CModbusStreamPort::SetStreamReceiver(InterfaceOSCDataChang* receiver) {
  if (CModbusRTU2* master = m_oper.Context().GetMaster()) master->SetStreamReceiver(receiver);
}

void CModbusStreamPort::StopScopeStream() {
  std::lock_guard<CDriveAccessLock> guard(m_oper.Lock());
  if (CModbusRTU2* master = m_oper.Context().GetMaster())
    master->StopScopeStream(static_cast<uint8_t>(m_oper.Context().GetModAddr()));
}

ScopeDrive MakeSerialScopeDrive(CModbusRTUOper& oper, CModbusStreamPort* stream) {
  ScopeDrive d;
  d.access = &oper;
  d.wordOrder = [&oper] { return oper.Context().GetWordOrder(); };
  d.connected = [&oper] { return IsPortOpen(&oper) != 0; };
  d.lastError = [&oper] {
    CModbusRTU2* m = oper.Context().GetMaster();
    return m ? m->GetLastError() : 0;
  };
  d.stream = stream;
  return d;
}
