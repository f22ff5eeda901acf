#pragma once
#include <cstddef>
#include <cstdint>

// Receiver of the drive's continuous scope stream frames. The link calls it
// on its splitting thread, inside its locks, once for each 137-byte frame:
// an implementation copies the frame into a queue of its own and returns.
class InterfaceOSCDataChang {
 public:
  virtual ~InterfaceOSCDataChang() = default;
  virtual void OnDataChanged(const uint8_t* frame, size_t length) = 0;
};
