#include "EcSimScope.h"

#include <algorithm>

#include "EcSampleMemory.h"
#include "EcSimSlave.h"

namespace ecsim {

namespace {
constexpr uint16_t kPageRegister = 0x3107;

// The scope block as the drive has it; a database may already hold some.
void DefineScopeRegisters(sim::RegisterMap& r) {
  struct Reg {
    uint16_t addr;
    int width;
    uint32_t value;
    bool isSigned;
  };
  static const Reg kRegs[] = {
      {0x303C, 16, 0x000C, false}, {0x3107, 16, 0, false}, {0x3109, 16, 8000, false}, {0x310A, 16, 0, false},
      {0x310B, 16, 100, false},    {0x310C, 16, 0, false}, {0x310D, 16, 0, false},    {0x310E, 16, 0, false},
      {0x310F, 32, 0, true},       {0x3112, 16, 0, false}, {0x3113, 16, 0, false},    {0x3114, 16, 0, false},
      {0x3115, 16, 0, false},      {0x3116, 16, 0, false}, {0x3117, 16, 0, false},    {0x3118, 16, 0, false},
      {0x3119, 32, 0, true},
  };
  for (const Reg& g : kRegs)
    if (!r.IsDefined(g.addr)) r.Define(g.addr, g.width, g.value, g.isSigned);
  // The scope may arm (bit 2) whatever the database's default says.
  r.Set16(0x303C, static_cast<uint16_t>(r.Get16(0x303C) | 0x0004));
}
}  // namespace

SlaveScope::SlaveScope(SimSlave& slave, sim::ScopeSimOptions options) : m_slave(slave) {
  DefineScopeRegisters(slave.Registers());
  options.onePageBelowMode10 = true;
  sim::ScopeMemory memory;
  memory.setPage = [this](uint16_t page, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> g(m_lock);
    m_pages[page] = std::move(bytes);
  };
  m_sequence = std::make_unique<sim::ScopeSequence>(slave.Registers(), std::move(memory), options);
  slave.SetObjectUpload([this](uint16_t index, uint8_t sub, std::vector<uint8_t>& data) { return Upload(index, sub, data); });
}

SlaveScope::~SlaveScope() { m_slave.SetObjectUpload({}); }

uint32_t SlaveScope::Upload(uint16_t index, uint8_t sub, std::vector<uint8_t>& data) {
  if (index < ecat::kSampleObject || index >= ecat::kSampleObject + ecat::kSampleBlocks) return kAbortNoObject;
  if (sub != 1 && sub != 2) return kAbortNoSubindex;
  const size_t off = static_cast<size_t>(index - ecat::kSampleObject) * 2 * ecat::kSampleHalf +
                     static_cast<size_t>(sub - 1) * ecat::kSampleHalf;
  const uint16_t page = m_slave.Registers().Get16(kPageRegister);
  data.assign(ecat::kSampleHalf, 0);
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_pages.find(page);
  if (it != m_pages.end() && off < it->second.size())
    std::copy_n(it->second.begin() + static_cast<long>(off), std::min<size_t>(ecat::kSampleHalf, it->second.size() - off),
                data.begin());
  return 0;
}

SlaveScope& InstallSlaveScope(SimSlave& slave, sim::ScopeSimOptions options) {
  auto scope = std::make_shared<SlaveScope>(slave, options);
  SlaveScope& ref = *scope;
  slave.KeepSequence(scope);
  return ref;
}

}  // namespace ecsim
