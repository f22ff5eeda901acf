// What the oscilloscope engine is given of the drive: the drive access, the
// word order of 32-bit values, the connected flag, the link's last error and,
// where the transport has one, the continuous stream port. Over EtherCAT the
// stream port is absent and block reads fail, so captures and streams end in
// their failure paths there.
#pragma once

#include <cstdint>
#include <functional>

class CInterfaceModbusRtu;
class InterfaceOSCDataChang;

// The link's stream hand-off: registration of the receiver and the stop of
// the drive's stream (up to 5 writes of 0x3114 := 2 under the drive-access lock).
class IScopeStreamPort {
 public:
  virtual ~IScopeStreamPort() = default;
  virtual void SetStreamReceiver(InterfaceOSCDataChang* receiver) = 0;
  virtual void StopScopeStream() = 0;
};

struct ScopeDrive {
  CInterfaceModbusRtu* access = nullptr;
  std::function<int()> wordOrder = [] { return 0; };
  std::function<bool()> connected = [] { return true; };
  std::function<int()> lastError = [] { return 0; };
  IScopeStreamPort* stream = nullptr;  // null: no stream on this transport
  // False where the transport has no block read of the sample memory (a
  // slave over EtherCAT): an upload's failure then says so in words.
  bool blockRead = true;
};
