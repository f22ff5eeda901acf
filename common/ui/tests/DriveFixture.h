#pragma once
// The simulated drive on a pseudo-terminal, a settings object whose
// catalogue holds the test's parameters, and the controls' services
// pointed at both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "CControlServices.h"
#include "CScriptedPrompt.h"
#include "CSysParam.h"
#include "RequestLogQuery.h"
#include "SimDrivePort.h"

class DriveFixture : public ::testing::Test {
 protected:
  static constexpr int kPort = 57;

  void SetUp() override {
    ASSERT_TRUE(m_port.Open(m_sim, m_sys.GetMaster(), 57600, kPort));
    m_sys.m_nConnected = 1;
    CControlServices::Instance().SetSysParam(&m_sys);
  }
  void TearDown() override {
    CControlServices::Instance().SetSysParam(nullptr);
    m_port.Close(m_sys.GetDriveAccess());
  }

  // Adds a parameter to the catalogue and defines its register in the drive.
  CDBPARAMETER& AddParam(const std::string& code, int address, int width, bool isSigned, uint32_t registerValue) {
    CDBPARAMETER& p = m_sys.m_paramMap[code];
    p.NUM = code;
    p.Name = "Name" + code;
    p.Address = address;
    p.Width = width;
    p.Sign = isSigned ? 1 : 0;
    p.Max = 65535;
    m_sim.Registers().Define(static_cast<uint16_t>(address), width, registerValue, isSigned);
    return p;
  }
  static void AddOption(CDBPARAMETER& p, int value, const std::string& text) {
    CSelectVal o;
    o.value = value;
    o.text = text;
    p.Options.push_back(o);
    p.Input = 1;
  }
  // Write requests (0x06 and 0x10) the drive has seen.
  size_t Writes() const { return requestlog::WriteCount(m_sim.RequestLog()); }
  uint16_t Reg16(uint16_t a) { return m_sim.Registers().Get16(a); }

  sim::DriveSim m_sim;
  SimDrivePort m_port;
  CSysParam m_sys;
  CScriptedPrompt m_prompt;
};
