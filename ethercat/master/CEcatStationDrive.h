#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/link/CInterfaceModbusRtu.h"

namespace ecat {
class CSysParam;
class CInterfaceModbusRtu;
class CGlobalVariable;
class CProjectModule;
}  // namespace ecat

// One EtherCAT slave seen through the serial drive-access interface, so the
// screens and the parameter editor built on that interface serve the slave
// unchanged. Every operation goes to the master in service at that moment
// (a scan may replace it; the call holds it while it runs), addressed either
// to the station fixed when the adapter was made or to the slave selected at
// the call.
//
// Its failure policy, the one for every caller:
// - a failed transfer is reported (0, and its reason in GetLastErrorText),
//   never a wrong value: a failed read leaves the caller's value alone (the
//   master writes 0 into a failed 32-bit read);
// - the tries are bounded by time as well as by count: a read's further
//   tries are made only after a refusal, not after a transfer that timed
//   out or found the slave gone, since the next would fail the same way one
//   whole time-out later;
// - a slave that let a transfer time out, or was found gone, is not read
//   again for kSilentMs: this adapter's next reads of it fail at once, as
//   over a closed network, with the reason of that failure, so a window's
//   polling learns of the lost link after one time-out, not one more per
//   read. Writes are always sent, each with its own tries and reported by
//   its own outcome: a JOG release, stop, servo-off or close write after one
//   lost frame may be what halts a moving axis. A write that gets through
//   ends the hold-off. (The emergency stop does not go through here: it
//   asks the master itself, whatever a window found.)
class CEcatStationDrive : public ::CInterfaceModbusRtu {
 public:
  // The slave selected in the settings at each call.
  explicit CEcatStationDrive(ecat::CSysParam& sys);
  // Always this station.
  CEcatStationDrive(ecat::CSysParam& sys, uint8_t station);

  int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) override;
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override;
  int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) override;
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override;
  int ReadBlock(uint16_t blockIndex, uint8_t* data128) override;  // none over EtherCAT
  int IsLinearDirectDrive() override;
  int VerifyPoleIdentification() override;
  // A parameter of the selected slave's dictionary, by code, through the
  // register operations above (and so under the same policy): its value,
  // its text as the dictionary formats it, or a write of a value (a value
  // that is no number writes nothing). A code the dictionary lacks fails
  // with that reason, nothing sent; a failed read leaves value and text
  // alone.
  int ReadParamValue(const std::string& code, double& value, int tries);
  int ReadParamText(const std::string& code, std::string& text, int tries);
  int WriteParamValue(const std::string& code, double value);

  // Why this thread's last failed operation of this adapter failed.
  std::string GetLastErrorText() override;

  // The station the next operation goes to.
  uint8_t Station() const;
  static constexpr int kSilentMs = 500;

 private:
  using Master = std::shared_ptr<::ecat::CInterfaceModbusRtu>;
  // The master in service for a transfer to station, or null when there is
  // none or, for a read, the station counts as silent (the reason kept for
  // this thread).
  Master Begin(uint8_t station, bool read);
  // Notes a write that got through to station; returns 1.
  int Written(uint8_t station);
  // Notes a failed transfer to station; returns 0.
  int Failed(::ecat::CInterfaceModbusRtu& master, uint8_t station);
  void KeepReason(std::optional<std::string> text);
  // The selected slave's dictionary entry of code (hold keeps its module
  // alive), or null with the reason kept.
  const ecat::CGlobalVariable* Entry(const std::string& code, std::shared_ptr<ecat::CProjectModule>& hold);
  int ReadEntry(const ecat::CGlobalVariable& entry, int tries, int64_t& raw);

  ecat::CSysParam& m_sys;
  std::optional<uint8_t> m_station;  // empty: the selected one
  mutable std::mutex m_mutex;        // everything below
  struct Silent {
    int64_t untilMs = 0;  // steady clock
    std::string why;
  };
  std::map<uint8_t, Silent> m_silent;
  // This adapter's own reason of a thread's last failure, where the master
  // was not asked (no master, a silent station); none: the master's.
  std::map<std::thread::id, std::string> m_reasons;
};
