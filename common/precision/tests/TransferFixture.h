// The simulated drive on a pty, with its compensation table, and the serial
// drive link to it.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "CompensationSequence.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "SerialDriveLink.h"

namespace precisiontest {

class SimDriveFixture : public ::testing::Test {
 protected:
  void Open(int baud = 115200, bool pacing = false) {
    sim::InstallCompensationSequence(drive.Registers());
    drive.SetLinePacing(pacing);
    CPortTable::SetAlias(kPort, drive.Start());
    ASSERT_EQ(1, OpenComPort(kPort, &master, baud, 0, 2));
    link = std::make_unique<precision::SerialDriveLink>(&oper);
  }
  void TearDown() override {
    ClosePort(&oper);
    CPortTable::RemoveAlias(kPort);
    drive.Stop();
  }
  // The requests of one function to one start register.
  std::vector<sim::RequestRecord> Requests(uint8_t function, uint16_t address) const {
    std::vector<sim::RequestRecord> out;
    for (const auto& r : drive.RequestLog())
      if (r.function == function && r.address == address) out.push_back(r);
    return out;
  }
  size_t Writes() const {
    size_t n = 0;
    for (const auto& r : drive.RequestLog()) n += r.function == 0x06 || r.function == 0x10;
    return n;
  }

  static constexpr int kPort = 391;
  sim::DriveSim drive;
  CModbusRTU2 master;
  CSimpleLinkContext context{&master};
  CModbusRTUOper oper{context};
  std::unique_ptr<precision::SerialDriveLink> link;
};

}  // namespace precisiontest
