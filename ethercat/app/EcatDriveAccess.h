#pragma once
#include <cstdint>

#include "common/link/CInterfaceModbusRtu.h"

namespace ecat {

class CSysParam;

// The serial program's drive access addressed to the selected slave: every
// call takes the master in service and the selected station from the
// settings object at that moment and holds the master for the call, so a
// rescan that replaces the master never pulls it from under a caller.
// Block reads do not exist on a slave and fail.
class EcatDriveAccess : public ::CInterfaceModbusRtu {
 public:
  explicit EcatDriveAccess(CSysParam& sys) : m_sys(sys) {}

  int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) override;
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override;
  int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) override;
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override;
  int ReadBlock(uint16_t blockIndex, uint8_t* data128) override { return 0; }
  int IsLinearDirectDrive() override;
  int VerifyPoleIdentification() override;
  // The master's reason for this thread's last failure.
  std::string GetLastErrorText() override;

 private:
  CSysParam& m_sys;
};

}  // namespace ecat
