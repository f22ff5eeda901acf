#include "CModbusStreamPort.h"

#include <mutex>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "LinkOperations.h"

void CModbusStreamPort::SetStreamReceiver(InterfaceOSCDataChang* receiver) {
  if (CModbusRTU2* master = m_oper.Context().GetMaster()) master->SetStreamReceiver(receiver);
}

void CModbusStreamPort::StopScopeStream() { m_oper.StopScopeStream(); }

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
