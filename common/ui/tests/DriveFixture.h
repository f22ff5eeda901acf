#pragma once
// The simulated drive on a pseudo-terminal, a settings object whose
// catalogue holds the test's parameters, and the controls' services
// pointed at both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "CControlServices.h"
#include "CModbusRTU2.h"
#include "CPortTable.h"
#include "CScriptedPrompt.h"
#include "CSysParam.h"
#include "DriveSim.h"
#include "LinkOperations.h"

class DriveFixture : public ::testing::Test {
 protected:
  static constexpr int kPort = 57;

  void SetUp() override {
    CPortTable::SetAlias(kPort, m_sim.Start());
    ASSERT_EQ(1, OpenComPort(kPort, m_sys.GetMaster(), 57600, 0, 2));
    m_sys.m_nConnected = 1;
    CControlServices::Instance().SetSysParam(&m_sys);
  }
  void TearDown() override {
    CControlServices::Instance().SetSysParam(nullptr);
    ClosePort(m_sys.GetDriveAccess());
    m_sim.Stop();
    CPortTable::RemoveAlias(kPort);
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
  size_t Writes() const {
    size_t n = 0;
    for (const auto& r : m_sim.RequestLog())
      if (r.function == 0x06 || r.function == 0x10) ++n;
    return n;
  }
  uint16_t Reg16(uint16_t a) { return m_sim.Registers().Get16(a); }

  sim::DriveSim m_sim;
  CSysParam m_sys;
  CScriptedPrompt m_prompt;
};
