// A drive link in memory for the engine's arithmetic: every write is kept,
// the in-position register answers 1 (or fails on request).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DriveLink.h"

namespace precisiontest {

class FakeDriveLink : public precision::DriveLink {
 public:
  struct Write {
    uint16_t reg;
    uint32_t value;
  };
  bool Read16(uint16_t reg, uint16_t& value, int) override {
    std::lock_guard<std::mutex> g(m);
    if (failReads.count(reg)) return false;
    value = reg == 0x3041 ? 1 : static_cast<uint16_t>(regs[reg]);
    return true;
  }
  bool Write16(uint16_t reg, uint16_t value, int) override { return Store(reg, value); }
  bool Read32(uint16_t reg, uint32_t& value, int) override {
    std::lock_guard<std::mutex> g(m);
    value = regs[reg];
    return !failReads.count(reg);
  }
  bool Write32(uint16_t reg, uint32_t value, int) override { return Store(reg, value); }
  bool WriteTableBlock(uint16_t, const uint16_t*, int) override { return false; }
  bool ReadTableBlock(uint16_t, uint16_t*, int) override { return false; }
  int DriveState(int) override { return state; }
  bool Connected() override { return connected; }
  bool ReadParamValue(const std::string& code, double& value) override {
    std::lock_guard<std::mutex> g(m);
    auto it = params.find(code);
    if (it == params.end()) return false;
    value = it->second;
    return true;
  }

  // Signed move distances in order (0x3014 with the direction of 0x3017).
  std::vector<int64_t> Moves() {
    std::lock_guard<std::mutex> g(m);
    std::vector<int64_t> out;
    uint32_t length = 0;
    for (const Write& w : writes) {
      if (w.reg == 0x3014) length = w.value;
      if (w.reg == 0x3017 && w.value != 0) out.push_back(w.value == 1 ? int64_t(length) : -int64_t(length));
    }
    return out;
  }
  std::vector<uint32_t> WritesOf(uint16_t reg) {
    std::lock_guard<std::mutex> g(m);
    std::vector<uint32_t> out;
    for (const Write& w : writes)
      if (w.reg == reg) out.push_back(w.value);
    return out;
  }

  std::mutex m;
  std::map<uint16_t, uint32_t> regs;
  std::vector<Write> writes;
  std::map<uint16_t, bool> failReads;
  std::map<std::string, double> params;  // parameters by code; others fail
  int state = precision::kStateReady;
  bool connected = true;

 private:
  bool Store(uint16_t reg, uint32_t value) {
    std::lock_guard<std::mutex> g(m);
    writes.push_back({reg, value});
    regs[reg] = value;
    return true;
  }
};

}  // namespace precisiontest
