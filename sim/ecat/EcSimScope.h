// The drive's oscilloscope on a simulated slave: the serial simulated
// drive's scope sequence on the slave's registers, with its sample memory
// answered as the sample objects (EcSampleMemory.h). The modes below 10
// record into one page, as the EtherCAT drive does.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "ScopeSequence.h"

namespace ecsim {

class SimSlave;

class SlaveScope {
 public:
  SlaveScope(SimSlave& slave, sim::ScopeSimOptions options);
  ~SlaveScope();
  SlaveScope(const SlaveScope&) = delete;
  SlaveScope& operator=(const SlaveScope&) = delete;

  sim::ScopeSequence& Sequence() { return *m_sequence; }

 private:
  uint32_t Upload(uint16_t index, uint8_t subindex, std::vector<uint8_t>& data);

  SimSlave& m_slave;
  std::mutex m_lock;
  std::map<uint16_t, std::vector<uint8_t>> m_pages;
  std::unique_ptr<sim::ScopeSequence> m_sequence;
};

// Installs the oscilloscope on a slave; the slave keeps it alive.
SlaveScope& InstallSlaveScope(SimSlave& slave, sim::ScopeSimOptions options = {});

}  // namespace ecsim
