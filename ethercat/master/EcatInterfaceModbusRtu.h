#pragma once
// ecat::CInterfaceModbusRtu lives in EcatInterfaceModbusRtu.h: the main program has its own CInterfaceModbusRtu.h.
#include <cstdint>
#include <string>

class InterfaceOSCDataChang;

namespace ecat {

// Drive access of the EtherCAT program: every operation names the slave
// station first, then the same register addresses, values and try counts as
// the serial drive access. Success flags are non-zero for success.
class CInterfaceModbusRtu {
 public:
  virtual ~CInterfaceModbusRtu() = default;

  virtual int ReadParamText(uint8_t station, const std::string& code, std::string& text, int tries) = 0;
  virtual int ReadParamValue(uint8_t station, const std::string& code, double& value, int tries) = 0;
  virtual int WriteParamValue(uint8_t station, const std::string& code, double value, int tries) = 0;
  virtual int WriteRegister32(uint8_t station, uint16_t address, int32_t value, int wordOrder, int tries) = 0;
  virtual int WriteRegister16(uint8_t station, uint16_t address, uint16_t value, int tries) = 0;
  virtual int ReadRegister32(uint8_t station, uint16_t address, int& value, int wordOrder, int tries) = 0;
  virtual int ReadRegister16(uint8_t station, uint16_t address, int& value, int tries) = 0;
  virtual int ReadBlock(uint8_t station, uint16_t address, uint8_t* buffer) = 0;
  virtual int ReadHoldingRegisters(uint8_t station, uint16_t start, int count, uint16_t* buffer, int& bufferBytes) = 0;
  virtual int WriteMultipleRegisters(uint8_t station, uint16_t start, const uint16_t* buffer, int count) = 0;
  virtual int RefreshParamText(uint8_t station, const std::string& code, int tries) = 0;
  virtual int IsLinearDirectDrive() = 0;
  virtual void StopScopeStream(uint8_t station) = 0;
  virtual int VerifyPoleIdentification() = 0;
  virtual int IsPortOpen() = 0;
  virtual void ClosePort() = 0;
  virtual void SetOscDataSink(InterfaceOSCDataChang* sink) = 0;
  virtual void ClearOscDataSink() = 0;
  virtual int IsStreamRunning() = 0;
  virtual int GetLastError() = 0;
  virtual int Reconnect() = 0;
  // Why the calling thread's last failed operation failed, as a text for
  // the user (codes the slave gave included); empty when nothing is known.
  virtual std::string GetLastErrorText() { return std::string(); }
  // Whether the network still answers at all (a pulled cable does not),
  // found out by one short request; an open network is all that is known
  // by default.
  virtual int IsLinkAlive() { return IsPortOpen(); }
  // The calling thread's last failed operation failed because the slave is
  // gone from the segment (its datagrams come back uncounted) or no frames
  // come back at all: further requests to it would fail the same way.
  virtual int LastFailureLostLink() { return 0; }
  // The calling thread's last failed operation got no answer within its
  // time-out: the slave is on the segment but its application is silent.
  virtual int LastFailureTimedOut() { return 0; }
  // The calling thread's last failed operation was a read that stepped
  // aside (EcStepAside) for another caller's time-out at that slave:
  // nothing was sent and nothing is known about the link.
  virtual int LastFailureSteppedAside() { return 0; }
  // The last emergency message of a slave, as a text; empty when it sent
  // none (or the drive access has no such messages).
  virtual std::string GetEmergencyText(uint8_t /*station*/) { return std::string(); }
  // The slave check of every slave on the network (not only the selected
  // one): slaves that were power-cycled are found and set up again.
  // Returns how many were; nothing to do by default.
  virtual int CheckSlaves() { return 0; }
};

}  // namespace ecat
