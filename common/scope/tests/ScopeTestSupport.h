// Helpers of the oscilloscope engine's tests: the language file of the
// build, a drive access kept in memory, and catalogue channels.
#pragma once

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CInterfaceModbusRtu.h"
#include "LanguageTexts.h"
#include "ScopeTypes.h"

inline void UseBuildLanguage(const char* file = "Default.ini") {
  const char* bin = std::getenv("TW_BINARY_DIR");
  SetLanguageFilePath(std::string(bin ? bin : ".") + "/bin/RiriData/" + file);
}

inline CChannelInfo Channel(int code, int isSigned = 1, double scale = 1.0, std::string name = "") {
  CChannelInfo c;
  c.code = code;
  c.isSigned = isSigned;
  c.scale = scale;
  c.minimum = -100000;
  c.maximum = 100000;
  c.name = name.empty() ? "CH" + std::to_string(code) : name;
  return c;
}

// Registers in memory; each write and read is logged; chosen registers refuse.
class MemoryDrive : public CInterfaceModbusRtu {
 public:
  int WriteRegister32(uint16_t reg, uint32_t value, int wordOrder, int tries) override {
    writes.push_back(reg);
    if (refuse.count(reg)) return 0;
    regs[reg] = value;
    return 1;
  }
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override {
    writes.push_back(reg);
    if (refuse.count(reg)) return 0;
    regs[reg] = value & 0xFFFF;
    return 1;
  }
  int ReadRegister32(uint16_t reg, uint32_t& value, int wordOrder, int tries) override {
    reads.push_back(reg);
    if (refuse.count(reg)) return 0;
    value = regs[reg];
    return 1;
  }
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override {
    reads.push_back(reg);
    if (refuse.count(reg)) return 0;
    value = regs[reg] & 0xFFFF;
    return 1;
  }
  int ReadBlock(uint16_t, uint8_t*) override { return 0; }
  int IsLinearDirectDrive() override { return 0; }
  int VerifyPoleIdentification() override { return 0; }

  std::map<uint16_t, uint32_t> regs;
  std::set<uint16_t> refuse;
  std::vector<uint16_t> writes, reads;
};
