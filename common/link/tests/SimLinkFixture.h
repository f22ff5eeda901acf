#pragma once
// A master opened on a simulated drive through a port alias; each test
// program gives its own first port number, so programs run side by side.
#include <gtest/gtest.h>

#include <atomic>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "DriveSim.h"
#include "LinkOperations.h"

template <int FirstPort>
class SimLinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> next{FirstPort};
    port = next++;
    CPortTable::SetAlias(port, drive.Start());
    context.m_pMaster = &master;
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
  }
  void TearDown() override {
    ClosePort(&oper);
    CPortTable::RemoveAlias(port);
  }
  sim::DriveSim drive;
  int port = 0;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
};
