#include "EcSimScope.h"

#include "EcSimSlave.h"

namespace ecsim {

namespace {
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

SlaveScope::SlaveScope(SimSlave& slave, sim::ScopeSimOptions options) {
  DefineScopeRegisters(slave.Registers());
  options.onePageBelowMode10 = true;
  // The record stays in the drive: a slave offers no block read of its
  // sample memory, so nothing reads the pages back.
  sim::ScopeMemory memory;
  memory.setPage = [](uint16_t, std::vector<uint8_t>) {};
  m_sequence = std::make_unique<sim::ScopeSequence>(slave.Registers(), std::move(memory), options);
}

SlaveScope::~SlaveScope() = default;

SlaveScope& InstallSlaveScope(SimSlave& slave, sim::ScopeSimOptions options) {
  auto scope = std::make_shared<SlaveScope>(slave, options);
  SlaveScope& ref = *scope;
  slave.KeepSequence(scope);
  return ref;
}

}  // namespace ecsim
