#pragma once
#include <cstdint>
#include <string>

// The drive-access interface through which every screen reads and writes
// drive registers. Operations return 1 on success and 0 on failure.
class CInterfaceModbusRtu {
 public:
  virtual ~CInterfaceModbusRtu() = default;
  // 32-bit values occupy two registers; wordOrder 0 puts the high word first.
  virtual int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) = 0;
  virtual int WriteRegister16(uint16_t reg, uint32_t value, int tries) = 0;
  virtual int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) = 0;
  // value holds the unsigned 16-bit word.
  virtual int ReadRegister16(uint16_t reg, uint32_t& value, int tries) = 0;
  // One 128-byte block of the drive's sample memory.
  virtual int ReadBlock(uint16_t blockIndex, uint8_t* data128) = 0;
  virtual int IsLinearDirectDrive() = 0;
  // 1 when the caller must stop because the magnetic pole is not identified:
  // the reads alone, on any thread. The window asks the user afterwards, on
  // its own thread (polerule::kQuestion).
  virtual int VerifyPoleIdentification() = 0;
  // Why the calling thread's last failed operation failed, in the user's
  // language, where the drive access knows it; empty otherwise.
  virtual std::string GetLastErrorText() { return std::string(); }
};
