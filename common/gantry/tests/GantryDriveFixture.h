#pragma once
// Both drives of a gantry on one pseudo-terminal: the simulated master with
// its slave behind the pass-through, each with the registers of the
// parameter database the settings object loads, and the gantry link the
// screens share.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CSysParam.h"
#include "DataPrompts.h"
#include "DriveSim.h"
#include "FaultSequence.h"
#include "GantryLink.h"
#include "GantrySequence.h"
#include "MotionSequence.h"
#include "ProtectedAccess.h"
#include "RequestLogQuery.h"
#include "RiriDataFixture.h"
#include "SimRegisterLoader.h"
#include "common/ini/GbkText.h"

class GantryDriveFixture : public ::testing::Test {
 protected:
  // The model the drives are: its database and model code.
  std::string m_database = "ECAT_210.5.mdb";
  int m_modelCode = 2;

  void SetUp() override {
    const std::string db = m_data.data + "Devices/" + m_database;
    std::string error;
    ASSERT_GT(LoadSimRegistersFromDatabase(db, m_sim.Registers(), &error), 80) << error;
    sim::InstallFaultSequence(m_sim.Registers());
    sim::MotionOptions motion;
    motion.watchdogMs = 3000;
    motion.homingMs = 300;
    m_motion = sim::InstallMotionSequence(m_sim.Registers(), motion);
    m_options.slaveMotion = motion;
    m_options.prepareSlave = [db](sim::RegisterMap& slave) { LoadSimRegistersFromDatabase(db, slave); };
    m_gantry = sim::InstallGantrySequence(m_sim.Registers(), m_options);
    m_sim.Registers().Set16(0x3044, 1);
    const std::string config = "[SerialPort]\r\nComNum=7\r\nDevice7=" + m_sim.Start() +
                               "\r\nComBaud=57600\r\nModAddr=1\r\nProtocol=8-N-2\r\n[Database]\r\nDSN=" + m_database +
                               "\r\n";
    ASSERT_TRUE(tw::WriteGbkTextFile(m_data.data + "config.ini", config));
    dataprompt::SetHandler([](void*, const std::string&, unsigned) { return static_cast<int>(dataprompt::kIdOk); });
    m_sys = std::make_unique<CSysParam>();
    m_sys->m_nModelCode = m_modelCode;
    ASSERT_TRUE(m_sys->LoadAll());
    m_sys->m_nConnected = 1;
    m_link = std::make_unique<GantryLink>(
        m_sys->GetDriveAccess(), m_sys.get(), [this] { return m_connected; }, [this] { return m_sys->GetWordOrder(); });
    m_link->unlockValue = kProtectedAccessUnlockValue;
    m_link->tell = [this](const std::string& text) { m_told.push_back(text); };
    m_sim.ClearRequestLog();
  }
  void TearDown() override {
    m_link.reset();
    m_sys.reset();
    dataprompt::SetHandler(nullptr);
    m_sim.Stop();
  }

  sim::RegisterMap& Master() { return m_sim.Registers(); }
  sim::RegisterMap& Slave() { return sim::SlaveRegisters(m_gantry); }

  // (register, value) of every single-register and 32-bit write the master
  // received, in order.
  std::vector<std::pair<uint16_t, uint32_t>> Writes() const { return requestlog::Writes(m_sim.RequestLog()); }
  // Slave registers written through the pass-through: (slave register,
  // value) of each write exchange that reached its command.
  std::vector<std::pair<uint16_t, uint32_t>> SlaveWrites() const {
    std::vector<std::pair<uint16_t, uint32_t>> out;
    uint16_t address = 0;
    uint32_t value = 0;
    for (const auto& w : Writes()) {
      if (w.first == GantryLink::kAddress) address = static_cast<uint16_t>(w.second);
      if (w.first == GantryLink::kData) value = w.second;
      if (w.first == GantryLink::kCommand && w.second == GantryLink::kWrite) out.push_back({address, value});
    }
    return out;
  }
  // Writes to the master's own registers (the pass-through left out).
  std::vector<std::pair<uint16_t, uint32_t>> MasterWrites() const {
    std::vector<std::pair<uint16_t, uint32_t>> out;
    for (const auto& w : Writes())
      if (w.first != GantryLink::kAddress && w.first != GantryLink::kData && w.first != GantryLink::kCommand)
        out.push_back(w);
    return out;
  }

  TempRiriData m_data;
  sim::DriveSim m_sim;
  sim::GantryOptions m_options;
  std::shared_ptr<sim::GantrySequence> m_gantry;
  std::shared_ptr<sim::MotionSequence> m_motion;
  std::unique_ptr<CSysParam> m_sys;
  std::unique_ptr<GantryLink> m_link;
  bool m_connected = true;
  std::vector<std::string> m_told;
};
