#pragma once
// The simulated drive with its frequency-response sequence, on a pty that a
// real master and drive-access object have opened.
#include <atomic>
#include <memory>

#include "CDriveCommands.h"
#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "DriveSim.h"
#include "FrfSequence.h"
#include "LinkOperations.h"

class FrfSimDrive {
 public:
  explicit FrfSimDrive(sim::FrfOptions options = {}) {
    static std::atomic<int> next{400};
    port = next++;
    CPortTable::SetAlias(port, drive.Start());
    sequence = std::make_unique<sim::FrfSequence>(drive, options);
    context.m_pMaster = &master;
    opened = OpenComPort(port, &master, 57600, 0, 2) == 1;
  }
  ~FrfSimDrive() {
    // A closed window's stop and close writes still run on its queue: they
    // end before the port and the drive access they use go.
    CDriveCommands::DrainReleased(5000);
    ClosePort(&oper);
    CPortTable::RemoveAlias(port);
    sequence.reset();
    drive.Stop();
  }
  // Writes of one register, in order, since the log was last cleared.
  std::vector<uint16_t> Writes(uint16_t reg) const {
    std::vector<uint16_t> out;
    for (const sim::RequestRecord& r : drive.RequestLog())
      if ((r.function == 0x06 || r.function == 0x10) && r.address == reg && !r.values.empty()) out.push_back(r.values[0]);
    return out;
  }
  bool AnyWrite() const {
    for (const sim::RequestRecord& r : drive.RequestLog())
      if (r.function == 0x06 || r.function == 0x10) return true;
    return false;
  }

  sim::DriveSim drive;
  std::unique_ptr<sim::FrfSequence> sequence;
  int port = 0;
  bool opened = false;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
};
