#include "SerialDriveLink.h"

#include "CInterfaceModbusRtu.h"
#include "DriveServices.h"
#include "LinkOperations.h"
#include "ParamOperations.h"

namespace precision {

SerialDriveLink::SerialDriveLink(CInterfaceModbusRtu* drive, std::function<bool()> connected,
                                 std::function<int()> wordOrder)
    : drive_(drive), connected_(std::move(connected)), wordOrder_(std::move(wordOrder)) {}

bool SerialDriveLink::Read16(uint16_t reg, uint16_t& value, int tries) {
  uint32_t v = 0;
  if (!drive_ || !drive_->ReadRegister16(reg, v, tries)) return false;
  value = static_cast<uint16_t>(v);
  return true;
}

bool SerialDriveLink::Write16(uint16_t reg, uint16_t value, int tries) {
  return drive_ && drive_->WriteRegister16(reg, value, tries);
}

bool SerialDriveLink::Read32(uint16_t reg, uint32_t& value, int tries) {
  return drive_ && drive_->ReadRegister32(reg, value, wordOrder_ ? wordOrder_() : 0, tries);
}

bool SerialDriveLink::Write32(uint16_t reg, uint32_t value, int tries) {
  return drive_ && drive_->WriteRegister32(reg, value, wordOrder_ ? wordOrder_() : 0, tries);
}

bool SerialDriveLink::WriteTableBlock(uint16_t reg, const uint16_t* words, int count) {
  return drive_ && WriteMultipleRegisters(words, drive_, reg, count);
}

bool SerialDriveLink::ReadTableBlock(uint16_t reg, uint16_t* words, int count) {
  if (!drive_ || count <= 0 || count > 125) return false;
  uint8_t bytes[250] = {};
  int got = 0;
  if (!ReadHoldingRegisters(bytes, got, drive_, reg, count) || got != 2 * count) return false;
  // The block's words lie in the reply as they were written: low byte first.
  for (int i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return true;
}

int SerialDriveLink::DriveState(int tries) { return drive_ ? GetDriveState(drive_, tries) : kStateNoAnswer; }

bool SerialDriveLink::Connected() { return drive_ && (!connected_ || connected_()); }

bool SerialDriveLink::ReadParamValue(const std::string& code, double& value) {
  return drive_ && ::ReadParamValue(code, drive_, value, kTries);
}

}  // namespace precision
