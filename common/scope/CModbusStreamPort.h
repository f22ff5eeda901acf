// The serial link's stream hand-off as the oscilloscope uses it: receiver
// registration on the Modbus master, and the stream stop under the
// drive-access lock.
#pragma once

#include "ScopeDrive.h"

class CModbusRTUOper;

class CModbusStreamPort : public IScopeStreamPort {
 public:
  explicit CModbusStreamPort(CModbusRTUOper& oper) : m_oper(oper) {}
  void SetStreamReceiver(InterfaceOSCDataChang* receiver) override;
  void StopScopeStream() override;

 private:
  CModbusRTUOper& m_oper;
};

// A ScopeDrive over a serial drive-access object: word order and station
// from its context, the last error of its master. `connected` defaults to
// "the port is open".
ScopeDrive MakeSerialScopeDrive(CModbusRTUOper& oper, CModbusStreamPort* stream);
