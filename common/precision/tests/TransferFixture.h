// The simulated drive on a pty, with its compensation table, and the serial
// drive link to it.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CompensationSequence.h"
#include "RequestLogQuery.h"
#include "SerialDriveLink.h"
#include "SimDrivePort.h"

namespace precisiontest {

class SimDriveFixture : public ::testing::Test {
 protected:
  void Open(int baud = 115200, bool pacing = false) {
    sim::InstallCompensationSequence(drive.Registers());
    drive.SetLinePacing(pacing);
    ASSERT_TRUE(simPort.Open(drive, &master, baud, kPort));
    link = std::make_unique<precision::SerialDriveLink>(&oper);
  }
  void TearDown() override { simPort.Close(&oper); }
  // The requests of one function to one start register.
  std::vector<sim::RequestRecord> Requests(uint8_t function, uint16_t address) const {
    return requestlog::Requests(drive.RequestLog(), function, address);
  }
  size_t Writes() const { return requestlog::WriteCount(drive.RequestLog()); }

  static constexpr int kPort = 391;
  sim::DriveSim drive;
  SimDrivePort simPort;
  CModbusRTU2 master;
  CSimpleLinkContext context{&master};
  CModbusRTUOper oper{context};
  std::unique_ptr<precision::SerialDriveLink> link;
};

}  // namespace precisiontest
