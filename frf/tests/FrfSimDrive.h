#pragma once
// The simulated drive with its frequency-response sequence, on a pty that a
// real master and drive-access object have opened.
#include <atomic>
#include <functional>
#include <memory>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "FrfSequence.h"
#include "RequestLogQuery.h"
#include "SimDrivePort.h"

// The settings object's pole-identification check, as a test gives it.
class FrfLinkContext : public CSimpleLinkContext {
 public:
  int CheckPoleIdentification(CInterfaceModbusRtu* drive) override { return pole ? pole(drive) : 0; }
  std::function<int(CInterfaceModbusRtu*)> pole;
};

class FrfSimDrive {
 public:
  explicit FrfSimDrive(sim::FrfOptions options = {}) {
    sequence = std::make_unique<sim::FrfSequence>(drive, options);
    context.m_pMaster = &master;
    opened = simPort.Open(drive, &master, 57600);
    port = simPort.Number();
  }
  virtual ~FrfSimDrive() {
    simPort.Close(&oper);
    sequence.reset();
  }
  // Writes of one register, in order, since the log was last cleared.
  std::vector<uint16_t> Writes(uint16_t reg) const {
    const std::vector<uint32_t> all = requestlog::WritesTo(drive.RequestLog(), reg);
    return std::vector<uint16_t>(all.begin(), all.end());
  }
  bool AnyWrite() const { return requestlog::WriteCount(drive.RequestLog()) > 0; }

  sim::DriveSim drive;
  SimDrivePort simPort;
  std::unique_ptr<sim::FrfSequence> sequence;
  int port = 0;
  bool opened = false;
  CModbusRTU2 master;
  FrfLinkContext context;
  CModbusRTUOper oper{context};
};
