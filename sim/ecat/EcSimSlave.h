#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "EcFrame.h"
#include "RegisterMap.h"

// One simulated EtherCAT slave: the register space of its slave controller
// with the AL state machine, the information area, two mailbox sync managers
// and a CoE server whose objects are the drive's registers (register 0xHHLL
// is object 0x2000 + 0xHH, subindex 0xLL + 1). The registers are the same
// model the serial simulated drive serves, with its defaults and hooks.
namespace ecsim {

constexpr uint16_t kMbxRxStart = 0x1000;  // written by the master
constexpr uint16_t kMbxTxStart = 0x1080;  // read by the master
constexpr uint16_t kMbxSize = 128;
constexpr size_t kEscMemory = 0x2000;

// SDO abort codes the slave answers with.
constexpr uint32_t kAbortCommand = 0x05040001;     // command specifier not valid
constexpr uint32_t kAbortNoObject = 0x06020000;    // object does not exist
constexpr uint32_t kAbortNoSubindex = 0x06090011;  // subindex does not exist
constexpr uint32_t kAbortLength = 0x06070010;      // length of service parameter does not match
constexpr uint32_t kAbortTransfer = 0x08000020;    // data cannot be transferred or stored

class SimSlave {
 public:
  explicit SimSlave(bool hasMailbox = true, uint32_t serial = 0);

  // The register model. A 32-bit register is one 4-byte entry.
  sim::RegisterMap& Registers() { return m_regs; }
  void SetRegister(uint16_t reg, uint32_t value, int width = 16) { m_regs.Define(reg, width, value); }
  void SetVersion(uint16_t version) { m_regs.Set16(0x0200, version); }
  // Adds every register of a parameter database (table parameter: Address,
  // Width, DefaultValue) with its default. Returns the count, -1 on failure.
  int LoadParameterDatabase(const std::string& path);

  // An SDO abort for one object, whatever the request (0 removes it).
  void SetAbort(uint16_t index, uint8_t subindex, uint32_t code);

  // Fault knobs.
  std::atomic<bool> dropped{false};      // gone, and with it every slave behind it
  std::atomic<bool> wrongWkc{false};     // answers but does not count the datagrams
  std::atomic<int> silentMailbox{0};     // ignore the next N mailbox requests; -1 all
  std::atomic<bool> normalUpload{false}; // answer uploads in the normal (not expedited) form
  // Mailbox SDO requests received, answered or not.
  std::atomic<int> sdoRequests{0};

  bool HasMailbox() const { return m_hasMailbox; }
  uint16_t AlStatus() const;
  uint16_t StationAddress() const;

  // Processes one datagram passing this slave. Returns false when the slave
  // is gone (the datagram goes no further along the segment).
  bool Process(ecat::Datagram& d);

 private:
  void ApplyWrite(uint16_t ado, const uint8_t* data, size_t len);
  void AfterRead(uint16_t ado, size_t len);
  void OnAlControl();
  void OnEepromCommand();
  void OnMailbox();
  bool MailboxConfigOk() const;
  void Reply(const std::vector<uint8_t>& sdo, uint8_t cnt, uint16_t service);
  uint32_t FindAbort(uint16_t index, uint8_t sub) const;

  bool m_hasMailbox;
  mutable std::mutex m_lock;
  std::vector<uint8_t> m_mem;
  std::vector<uint16_t> m_sii;
  sim::RegisterMap m_regs;
  std::map<uint32_t, uint32_t> m_aborts;
};

}  // namespace ecsim
