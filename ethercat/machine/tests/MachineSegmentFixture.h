#pragma once
// Three simulated slaves on a veth pair with the shipped databases: slaves
// 1 and 3 of the linear model 210.5, slave 2 of the rotary model 310.5,
// each registered with its own dictionary in a project, and a master in
// service.
#include <fstream>
#include <memory>

#include "CECATMaster.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"
#include "MachineRecipe.h"

namespace mtest {

using ectest::ShippedDevices;

class MachineSegmentTest : public ectest::SegmentFixture {
 protected:
  void SetUp() override {
    for (const char* f : {"ECAT_210.5.mdb", "ECAT_310.5.mdb"})
      if (!std::ifstream(ShippedDevices() + f)) GTEST_SKIP() << "the shipped databases are not built";
    StartSegment(3);
    if (IsSkipped()) return;
    auto linear = ecat::LoadGlobalModule("ECAT_210.5.mdb", ShippedDevices() + "ECAT_210.5.mdb");
    auto rotary = ecat::LoadGlobalModule("ECAT_310.5.mdb", ShippedDevices() + "ECAT_310.5.mdb");
    ASSERT_TRUE(linear && rotary);
    sys.m_pGlobalModuleAgent->Add(linear);
    sys.m_pGlobalModuleAgent->Add(rotary);
    for (int i = 1; i <= 3; ++i) {
      ASSERT_GT(seg.Slave(i).LoadParameterDatabase(ShippedDevices() + (i == 2 ? "ECAT_310.5.mdb" : "ECAT_210.5.mdb")), 50);
      sys.m_pProjectModuleAgent->Add(ecat::BuildProjectModule(i == 2 ? rotary : linear, std::to_string(i)));
    }
    master = std::make_shared<ecat::CECATMaster>(net.master, &sys);
    ASSERT_TRUE(master->OpenNetwork());
    sys.SetMaster(master);
    // The selected slave is of the other model than slave 2.
    sys.SetSelectedModule(Module(1));
    sys.m_nStation = 1;
  }
  void TearDown() override {
    sys.SetSelectedModule(nullptr);
    sys.SetMaster(nullptr);
    master.reset();
    SegmentFixture::TearDown();
  }
  std::shared_ptr<ecat::CProjectModule> Module(int station) {
    return sys.m_pProjectModuleAgent->FindModule(std::to_string(station));
  }
  ecat::CProjectVariable* Variable(int station, const char* code) {
    return ecat::FindProjectVariable(code, Module(station).get());
  }
  // The register behind a variable on its slave, widened as its entry says.
  int64_t Register(int station, const char* code) {
    const ecat::CGlobalVariable& e = *Variable(station, code)->m_pGlobalVariable;
    sim::RegisterMap& r = seg.Slave(station).Registers();
    const auto a = static_cast<uint16_t>(e.m_nAddress);
    if (e.m_nWidth == 16) return e.m_bSign ? static_cast<int16_t>(r.Get16(a)) : static_cast<int64_t>(r.Get16(a));
    return e.m_bSign ? static_cast<int32_t>(r.Get32(a)) : static_cast<int64_t>(r.Get32(a));
  }
  void SetRegister(int station, const char* code, int64_t raw) {
    const ecat::CGlobalVariable& e = *Variable(station, code)->m_pGlobalVariable;
    sim::RegisterMap& r = seg.Slave(station).Registers();
    if (e.m_nWidth == 16) r.Set16(static_cast<uint16_t>(e.m_nAddress), static_cast<uint16_t>(raw));
    else r.Set32(static_cast<uint16_t>(e.m_nAddress), static_cast<uint32_t>(raw));
  }

  ecat::CSysParam sys;
  std::shared_ptr<ecat::CECATMaster> master;
};

}  // namespace mtest
