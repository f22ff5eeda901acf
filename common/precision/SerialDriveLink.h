// The main program's serial drive access as a precision drive link.
#pragma once

#include <functional>

#include "DriveLink.h"

class CInterfaceModbusRtu;

namespace precision {

class SerialDriveLink : public DriveLink {
 public:
  // connected: the program's connected flag (always true when empty);
  // wordOrder: the drive's word order of 32-bit values (0 when empty).
  explicit SerialDriveLink(CInterfaceModbusRtu* drive, std::function<bool()> connected = {},
                           std::function<int()> wordOrder = {});
  bool Read16(uint16_t reg, uint16_t& value, int tries) override;
  bool Write16(uint16_t reg, uint16_t value, int tries) override;
  bool Read32(uint16_t reg, uint32_t& value, int tries) override;
  bool Write32(uint16_t reg, uint32_t value, int tries) override;
  bool WriteTableBlock(uint16_t reg, const uint16_t* words, int count) override;
  bool ReadTableBlock(uint16_t reg, uint16_t* words, int count) override;
  int DriveState(int tries) override;
  bool Connected() override;
  bool ReadParamValue(const std::string& code, double& value) override;
  CInterfaceModbusRtu* Access() const { return drive_; }

 private:
  CInterfaceModbusRtu* drive_;
  std::function<bool()> connected_;
  std::function<int()> wordOrder_;
};

}  // namespace precision
