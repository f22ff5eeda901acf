// The drive's oscilloscope on a simulated slave: the serial simulated
// drive's scope sequence on the slave's registers (set-up, recording status,
// trigger position, stop). The modes below 10 record into one page, as the
// EtherCAT drive does; the sample memory has no object a master could read.
#pragma once
#include <cstdint>
#include <memory>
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
  std::unique_ptr<sim::ScopeSequence> m_sequence;
};

// Installs the oscilloscope on a slave; the slave keeps it alive.
SlaveScope& InstallSlaveScope(SimSlave& slave, sim::ScopeSimOptions options = {});

}  // namespace ecsim
