#pragma once
#include <cstdint>

#include "common/link/CInterfaceModbusRtu.h"

namespace ecat {
class CSysParam;
}

// One EtherCAT slave seen through the serial drive-access interface, so the
// screens built on that interface serve the slave unchanged: every
// operation goes to the master in service (a scan may replace it) with the
// station fixed when the adapter was made. A failed read leaves the
// caller's value alone (the master writes 0 into a failed 32-bit read).
class CEcatStationDrive : public ::CInterfaceModbusRtu {
 public:
  CEcatStationDrive(ecat::CSysParam& sys, uint8_t station);

  int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) override;
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override;
  int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) override;
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override;
  int ReadBlock(uint16_t blockIndex, uint8_t* data128) override;  // none over EtherCAT
  int IsLinearDirectDrive() override;
  int VerifyPoleIdentification() override;

  uint8_t Station() const { return m_station; }

 private:
  ecat::CSysParam& m_sys;
  uint8_t m_station;
};
