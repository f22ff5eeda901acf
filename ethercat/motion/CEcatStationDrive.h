#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/link/CInterfaceModbusRtu.h"

namespace ecat {
class CSysParam;
class CInterfaceModbusRtu;
}

// One EtherCAT slave seen through the serial drive-access interface, so the
// screens built on that interface serve the slave unchanged: every
// operation goes to the master in service (a scan may replace it) with the
// station fixed when the adapter was made. A failed read leaves the
// caller's value alone (the master writes 0 into a failed 32-bit read).
//
// A slave that lets a transfer time out, or is found gone from the segment,
// is not asked again for kSilentMs: the adapter's next transfers fail at once,
// as over a closed network, and a read's remaining tries are not made. A
// window that finds the link lost so tries its stop and tells the user
// within one time-out of the slave falling silent, not after one more
// time-out per transfer.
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
  static constexpr int kSilentMs = 500;

 private:
  // The master in service, or null while the slave counts as silent.
  std::shared_ptr<::ecat::CInterfaceModbusRtu> Master() const;
  // Notes a failed transfer; returns 0.
  int Failed(::ecat::CInterfaceModbusRtu& master);

  ecat::CSysParam& m_sys;
  uint8_t m_station;
  std::atomic<int64_t> m_silentUntilMs{0};  // steady clock
};
