#pragma once
// A master opened on a simulated drive through a port alias; each test
// program gives its own first port number, so programs run side by side.
#include <gtest/gtest.h>

#include <atomic>

#include "SimDrivePort.h"

template <int FirstPort>
class SimLinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> next{FirstPort};
    port = next++;
    context.m_pMaster = &master;
    ASSERT_TRUE(simPort.Open(drive, &master, 57600, port));
  }
  void TearDown() override { simPort.Close(&oper); }
  sim::DriveSim drive;
  SimDrivePort simPort;
  int port = 0;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
};
