#pragma once
// A temporary data folder and the simulated drive on a pseudo-terminal whose
// registers come from the same parameter database the settings object loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CSysParam.h"
#include "DataPrompts.h"
#include "DriveSim.h"
#include "RequestLogQuery.h"
#include "RiriDataFixture.h"
#include "SimRegisterLoader.h"
#include "common/ini/GbkText.h"

class ParamsDriveTest : public ::testing::Test {
 protected:
  static constexpr const char* kDatabase = "ECAT_210.5.mdb";
  // The model database a fixture runs on (a rotary model for some tests).
  virtual std::string Database() const { return kDatabase; }

  void SetUp() override {
    std::string error;
    ASSERT_GT(LoadSimRegistersFromDatabase(m_data.data + "Devices/" + Database(), m_sim.Registers(), &error), 80)
        << error;
    m_path = m_sim.Start();
    dataprompt::SetHandler([this](void*, const std::string& text, unsigned) {
      m_prompts.push_back(text);
      return static_cast<int>(dataprompt::kIdOk);
    });
    const std::string config = "[SerialPort]\r\nComNum=5\r\nDevice5=" + m_path +
                               "\r\nComBaud=57600\r\nModAddr=1\r\nProtocol=8-N-2\r\n[Database]\r\nDSN=" + Database() +
                               "\r\n[Setting]\r\nEnableReconnect=1\r\n";
    ASSERT_TRUE(tw::WriteGbkTextFile(m_data.data + "config.ini", config));
    m_sys = std::make_unique<CSysParam>();
    m_sys->m_nModelCode = 2;
    ASSERT_TRUE(m_sys->LoadAll());
    ASSERT_TRUE(m_sys->ReadDeviceType());
    m_sim.ClearRequestLog();
  }
  void TearDown() override {
    m_sys.reset();
    dataprompt::SetHandler(nullptr);
    m_sim.Stop();
  }

  // Register writes (0x06 and 0x10) in the order the drive received them.
  std::vector<uint16_t> WrittenAddresses() { return requestlog::WrittenRegisters(m_sim.RequestLog()); }
  std::vector<uint16_t> ReadAddresses() { return requestlog::ReadRegisters(m_sim.RequestLog()); }
  // The parameters read, the link's own checks of an answer left out.
  std::vector<uint16_t> ParametersRead() { return requestlog::ReadRegistersAsked(m_sim.RequestLog()); }
  CDBPARAMETER Record(const std::string& code) {
    CDBPARAMETER p;
    EXPECT_TRUE(m_sys->FindParameter(code, p)) << code;
    return p;
  }
  std::string TempPath(const std::string& name) { return m_data.root + "/" + name; }

  TempRiriData m_data;
  sim::DriveSim m_sim;
  std::string m_path;
  std::unique_ptr<CSysParam> m_sys;
  std::vector<std::string> m_prompts;
};
