#include "CGantrySlaveDrive.h"

#include "GantryLink.h"

int CGantrySlaveDrive::WriteRegister32(uint16_t reg, uint32_t value, int, int tries) {
  return m_link.WriteSlaveRegister(tries, reg, value) ? 1 : 0;
}

int CGantrySlaveDrive::WriteRegister16(uint16_t reg, uint32_t value, int tries) {
  return m_link.WriteSlaveRegister(tries, reg, value & 0xFFFF) ? 1 : 0;
}

int CGantrySlaveDrive::ReadRegister32(uint16_t reg, uint32_t& value, int, int tries) {
  return m_link.ReadSlaveRegister(tries, reg, value) ? 1 : 0;
}

int CGantrySlaveDrive::ReadRegister16(uint16_t reg, uint32_t& value, int tries) {
  uint32_t v = 0;
  if (!m_link.ReadSlaveRegister(tries, reg, v)) return 0;
  value = v & 0xFFFF;
  return 1;
}

int CGantrySlaveDrive::ReadBlock(uint16_t, uint8_t*) { return 0; }

int CGantrySlaveDrive::IsLinearDirectDrive() { return m_link.Master()->IsLinearDirectDrive(); }

int CGantrySlaveDrive::VerifyPoleIdentification() { return m_link.IsPoleIdentificationMissing(false) ? 1 : 0; }
