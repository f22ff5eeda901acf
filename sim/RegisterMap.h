// The drive's register space: 16- and 32-bit values with hooks on wire
// reads and writes, plus the keyed blocks that 0x03/0x10 reach by their
// start address (fault records, the data window, table blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class RegisterMap;

// Modbus exception codes the drive answers with.
enum : uint8_t {
  kExIllegalFunction = 1,
  kExIllegalAddress = 2,
  kExIllegalValue = 3,
  kExDeviceFailure = 4,
};

// What a hook sees of one value touched by a request.
struct RegisterAccess {
  uint16_t address = 0;  // first register of the value
  int width = 16;        // 16 or 32
  bool isSigned = false;
  uint8_t function = 0;  // function code of the request
  uint32_t value = 0;    // read: the value about to be sent; write: the value about to be stored
  uint32_t previous = 0; // write: the value before the request
};

// A hook returns 0 to go on or an exception code to refuse. It may change
// access.value (a read answers that value, a write stores it) and may use the
// map freely: hooks run outside the map's lock.
using RegisterHook = std::function<uint8_t(RegisterMap&, RegisterAccess&)>;
// A block hook sees the bytes about to be stored; same return rule.
using BlockHook = std::function<uint8_t(RegisterMap&, uint16_t start, std::vector<uint8_t>& bytes)>;

class RegisterMap {
 public:
  static constexpr uint16_t kWordOrderRegister = 0x0A05;

  RegisterMap() = default;
  RegisterMap(const RegisterMap&) = delete;
  RegisterMap& operator=(const RegisterMap&) = delete;

  // Defines a value of width 16 or 32 at addr (a 32-bit value takes addr and
  // addr + 1). Replaces whatever overlapped it. Registers never defined
  // answer exception 2.
  void Define(uint16_t addr, int width, uint32_t value = 0, bool isSigned = false);
  void Undefine(uint16_t addr);
  bool IsDefined(uint16_t addr) const;
  // Width of the value starting at addr (0 when none starts there).
  int WidthAt(uint16_t addr) const;
  // Whether the value starting at addr is signed (false when none starts there).
  bool IsSignedAt(uint16_t addr) const;
  void Clear();

  // Test and hook access; no hooks run. Set16 / Set32 define the register
  // (16 / 32 bit) when it is missing. A 16-bit access to half of a 32-bit
  // value reads or writes the word that register carries on the wire.
  void Set16(uint16_t addr, uint16_t value);
  uint16_t Get16(uint16_t addr) const;
  void Set32(uint16_t addr, uint32_t value);
  uint32_t Get32(uint16_t addr) const;
  // Word order of 32-bit values: register 0x0A05 (0 = first register holds the high word).
  uint16_t WordOrder() const;

  // Hooks on the values whose registers fall in [first, last]. Several hooks
  // on one value run in the order they were added. Returns an id for RemoveHook.
  int OnRead(uint16_t addr, RegisterHook hook) { return OnRead(addr, addr, std::move(hook)); }
  int OnRead(uint16_t first, uint16_t last, RegisterHook hook);
  int OnWrite(uint16_t addr, RegisterHook hook) { return OnWrite(addr, addr, std::move(hook)); }
  int OnWrite(uint16_t first, uint16_t last, RegisterHook hook);
  int OnBlockWrite(uint16_t start, BlockHook hook);
  void RemoveHook(int id);

  // Keyed blocks: a 0x03 or 0x10 whose start address is a block's key reads
  // or stores that block's bytes exactly as they travel on the wire.
  void DefineBlock(uint16_t start, size_t maxBytes, std::vector<uint8_t> bytes = {});
  void RemoveBlock(uint16_t start);
  bool IsBlock(uint16_t start) const;
  void SetBlock(uint16_t start, std::vector<uint8_t> bytes);  // defines it (255 bytes max) when missing
  std::vector<uint8_t> Block(uint16_t start) const;
  // The same bytes as words, each LOW byte first (table blocks, fault records).
  void SetBlockWords(uint16_t start, const std::vector<uint16_t>& words);
  std::vector<uint16_t> BlockWords(uint16_t start) const;

  // Wire access as the drive serves a request; 0 or an exception code.
  // Words are the register values (the caller puts them on the wire high byte first).
  uint8_t ReadWords(uint16_t start, uint16_t count, std::vector<uint16_t>& out, uint8_t function = 0x03);
  uint8_t WriteWords(uint16_t start, const std::vector<uint16_t>& words, uint8_t function = 0x10);
  uint8_t ReadBlockBytes(uint16_t start, uint16_t count, std::vector<uint8_t>& out);
  uint8_t WriteBlockBytes(uint16_t start, std::vector<uint8_t> bytes);

  // Register source file: one value a line, "0xADDR WIDTH VALUE [s]"; '#'
  // starts a comment. Returns false and an error naming the line on bad input
  // (nothing is defined then).
  bool LoadText(const std::string& text, std::string* error = nullptr);
  bool LoadFile(const std::string& path, std::string* error = nullptr);

 private:
  struct Def {
    int width = 16;
    bool isSigned = false;
    uint32_t value = 0;
  };
  struct Hook {
    int id;
    uint16_t first, last;
    RegisterHook fn;
  };
  struct BlockData {
    size_t maxBytes = 0;
    std::vector<uint8_t> bytes;
  };

  // Start address of the value that holds addr, or -1.
  long FindLocked(uint16_t addr) const;
  void DefineLocked(uint16_t addr, int width, uint32_t value, bool isSigned);
  uint16_t WordOrderLocked() const;
  static uint16_t WordOf(const Def& d, uint16_t start, uint16_t addr, uint16_t order);
  static void SetWordOf(Def& d, uint16_t start, uint16_t addr, uint16_t word, uint16_t order);
  std::vector<RegisterHook> HooksLocked(const std::vector<Hook>& list, uint16_t start, int width) const;

  mutable std::mutex mutex_;
  std::map<uint16_t, Def> defs_;
  std::map<uint16_t, BlockData> blocks_;
  std::vector<Hook> readHooks_, writeHooks_;
  std::vector<std::pair<int, std::pair<uint16_t, BlockHook>>> blockHooks_;
  int nextHookId_ = 1;
};

}  // namespace sim
