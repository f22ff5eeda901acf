// What the motor screens are given of their drive: the drive access (the
// serial drive, or an EtherCAT slave behind the same interface), the
// parameter catalogue of that drive and the waits of its sequences. Each
// program builds one; the gantry set-up builds one per axis.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "CDBPARAMETER.h"

class CInterfaceModbusRtu;
class CParamTarget;
class CThread;

struct MotorLink {
  CInterfaceModbusRtu* access = nullptr;
  CParamTarget* catalogue = nullptr;
  uint16_t unlockValue = 0;
  // Sleeps of the sequences (tests shorten them); a worker passes its own
  // quit-aware wait.
  std::function<void(int ms)> sleep;
  // The ready wait after a parameter change gives up after this long.
  int readyLimitMs = 10000;

  bool Connected() const;
  int WordOrder() const;
  bool Find(const std::string& code, CDBPARAMETER& out) const;
  bool Unlock() const;
  void Sleep(int ms) const;

  bool Read16(uint16_t reg, uint32_t& value, int tries = 10) const;
  bool Write16(uint16_t reg, uint32_t value, int tries = 10) const;
  // The record's register(s), widened by its Width and Sign; widths other
  // than 16 and 32 fail without drive traffic. raw is unchanged on failure.
  bool ReadRaw(const CDBPARAMETER& record, int64_t& raw, int tries = 10) const;
  bool WriteRaw(const CDBPARAMETER& record, int64_t raw, int tries = 10) const;
  // By code, in display units; false for a code the catalogue lacks.
  bool ReadValue(const std::string& code, double& value, int tries = 10) const;
  bool ReadText(const std::string& code, std::string& text, int tries = 10) const;
  bool WriteValue(const std::string& code, double value) const;
};

namespace motor {

// "%s超出设定范围[%s, %s]" with the record's name and formatted limits.
std::string RangeMessage(const CDBPARAMETER& record);
// The value (display units) lies within the record's limits and its raw form
// fits the register (16 or 32 bits, signed or not). A code the catalogue
// lacks passes. message is filled on refusal.
bool CheckRange(const MotorLink& link, const std::string& code, double value, std::string& message);
// The same for a raw value of a known record.
bool RawFits(const CDBPARAMETER& record, int64_t raw);
// The catalogue's range text of a code ("" for an unknown one).
std::string RangeText(const MotorLink& link, const std::string& code);

// Waits until the drive reports ready (0x303D = 1), 100 ms between reads:
// 1 ready, 0 a read failed, -1 the link's limit passed, -2 quit.
int WaitDriveReady(const MotorLink& link, CThread* worker = nullptr);

}  // namespace motor
