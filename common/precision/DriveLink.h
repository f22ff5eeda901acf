// What the precision engines use of a drive: register reads and writes, the
// table block transfers, the servo state and the connected flag. The main
// program passes its serial drive access, the EtherCAT program the master
// with the selected slave's station (SerialDriveLink.h, EcatDriveLink.h).
#pragma once

#include <cstdint>
#include <string>

namespace precision {

// Servo state as the status word gives it.
enum DriveStateCode : int { kStateNoAnswer = 0, kStateReady = 1, kStateEnabled = 2, kStateFault = 3 };

constexpr int kTries = 10;

class DriveLink {
 public:
  virtual ~DriveLink() = default;
  virtual bool Read16(uint16_t reg, uint16_t& value, int tries = kTries) = 0;
  virtual bool Write16(uint16_t reg, uint16_t value, int tries = kTries) = 0;
  // 32-bit values in the drive's word order.
  virtual bool Read32(uint16_t reg, uint32_t& value, int tries = kTries) = 0;
  virtual bool Write32(uint16_t reg, uint32_t value, int tries = kTries) = 0;
  // Table blocks (start register 0xFFE0 + k, at most 100 words); the words
  // travel low byte first.
  virtual bool WriteTableBlock(uint16_t reg, const uint16_t* words, int count) = 0;
  virtual bool ReadTableBlock(uint16_t reg, uint16_t* words, int count) = 0;
  virtual int DriveState(int tries = kTries) = 0;
  virtual bool Connected() = 0;
  // A parameter in its display unit, by code ("P0030").
  virtual bool ReadParamValue(const std::string& code, double& value) = 0;
};

}  // namespace precision
