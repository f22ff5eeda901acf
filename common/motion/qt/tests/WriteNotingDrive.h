#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "CInterfaceModbusRtu.h"

// The drive access of the windows, noting every write tried (also those a
// cut line fails) with its time.
class WriteNotingDrive : public CInterfaceModbusRtu {
 public:
  explicit WriteNotingDrive(CInterfaceModbusRtu& inner) : m_inner(inner) {}
  struct Tried {
    uint16_t reg;
    uint32_t value;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<Tried> Writes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
  }
  int WriteRegister32(uint16_t reg, uint32_t value, int order, int tries) override {
    Note(reg, value);
    return m_inner.WriteRegister32(reg, value, order, tries);
  }
  int WriteRegister16(uint16_t reg, uint32_t value, int tries) override {
    Note(reg, value);
    return m_inner.WriteRegister16(reg, value, tries);
  }
  int ReadRegister32(uint16_t reg, uint32_t& value, int order, int tries) override {
    return m_inner.ReadRegister32(reg, value, order, tries);
  }
  int ReadRegister16(uint16_t reg, uint32_t& value, int tries) override { return m_inner.ReadRegister16(reg, value, tries); }
  int ReadBlock(uint16_t block, uint8_t* data) override { return m_inner.ReadBlock(block, data); }
  int IsLinearDirectDrive() override { return m_inner.IsLinearDirectDrive(); }
  int VerifyPoleIdentification() override { return m_inner.VerifyPoleIdentification(); }

 private:
  void Note(uint16_t reg, uint32_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes.push_back({reg, value, std::chrono::steady_clock::now()});
  }
  CInterfaceModbusRtu& m_inner;
  std::mutex m_mutex;
  std::vector<Tried> m_writes;
};
