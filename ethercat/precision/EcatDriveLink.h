// The EtherCAT program's drive access, addressed to one slave station, as a
// precision drive link: the station adapter, with its failure policy (a
// silent slave costs a read one reply time-out, writes are always sent).
// The master has no block transfers, so the table download and upload end
// in their failure paths there.
#pragma once

#include "CEcatStationDrive.h"
#include "DriveLink.h"

namespace ecat {
class CSysParam;
}

namespace precision {

class EcatDriveLink : public DriveLink {
 public:
  // The master in service and the connected flag come from sys at each call.
  EcatDriveLink(ecat::CSysParam& sys, uint8_t station);
  bool Read16(uint16_t reg, uint16_t& value, int tries) override;
  bool Write16(uint16_t reg, uint16_t value, int tries) override;
  bool Read32(uint16_t reg, uint32_t& value, int tries) override;
  bool Write32(uint16_t reg, uint32_t value, int tries) override;
  bool WriteTableBlock(uint16_t reg, const uint16_t* words, int count) override;
  bool ReadTableBlock(uint16_t reg, uint16_t* words, int count) override;
  int DriveState(int tries) override;
  bool Connected() override;
  bool ReadParamValue(const std::string& code, double& value) override;
  uint8_t Station() const { return station_; }

 private:
  ecat::CSysParam& sys_;
  uint8_t station_;
  CEcatStationDrive drive_;
};

}  // namespace precision
