#pragma once
#include "CInterfaceModbusRtu.h"

class GantryLink;

// The slave drive of a gantry behind the drive-access interface: every
// register access is one pass-through exchange of the master (a 32-bit
// value travels whole, so the word order does not apply), so the
// single-axis sequences run on the slave unchanged.
class CGantrySlaveDrive : public CInterfaceModbusRtu {
 public:
  explicit CGantrySlaveDrive(GantryLink& link) : m_link(link) {}

  int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) override;
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override;
  int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) override;
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override;
  int ReadBlock(uint16_t blockIndex, uint8_t* data128) override;  // none through the pass-through
  int IsLinearDirectDrive() override;
  int VerifyPoleIdentification() override;

 private:
  GantryLink& m_link;
};
