#include "EcatDriveLink.h"

#include "EcatSysParam.h"

namespace precision {

EcatDriveLink::EcatDriveLink(ecat::CSysParam& sys, uint8_t station)
    : sys_(sys), station_(station), drive_(sys, station) {}

bool EcatDriveLink::Read16(uint16_t reg, uint16_t& value, int tries) {
  uint32_t v = 0;
  if (!drive_.ReadRegister16(reg, v, tries)) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

bool EcatDriveLink::Write16(uint16_t reg, uint16_t value, int tries) { return drive_.WriteRegister16(reg, value, tries); }

bool EcatDriveLink::Read32(uint16_t reg, uint32_t& value, int tries) {
  return drive_.ReadRegister32(reg, value, sys_.m_nWordOrder, tries);  // a failure leaves value alone
}

bool EcatDriveLink::Write32(uint16_t reg, uint32_t value, int tries) {
  return drive_.WriteRegister32(reg, value, sys_.m_nWordOrder, tries);
}

bool EcatDriveLink::WriteTableBlock(uint16_t reg, const uint16_t* words, int count) {
  auto m = sys_.GetMaster();
  return m && m->WriteMultipleRegisters(station_, reg, words, count);
}

bool EcatDriveLink::ReadTableBlock(uint16_t reg, uint16_t* words, int count) {
  auto m = sys_.GetMaster();
  int bytes = 2 * count;
  return m && m->ReadHoldingRegisters(station_, reg, count, words, bytes);
}

int EcatDriveLink::DriveState(int tries) {
  uint16_t word = 0;
  if (!Read16(0x2028, word, tries)) return kStateNoAnswer;
  const int bits = (word >> 12) & 0x03;
  return bits == 0 ? 4 : bits;
}

bool EcatDriveLink::Connected() { return sys_.m_bConnected != 0 && sys_.GetMaster() != nullptr; }

bool EcatDriveLink::ReadParamValue(const std::string& code, double& value) {
  return drive_.ReadParamValue(code, value, kTries);
}

}  // namespace precision
