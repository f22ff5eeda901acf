#pragma once

// The drive-access tests' segment: a dictionary selected as after a scan,
// the master in service opened on the veth segment.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CDriveAccessLock.h"
#include "CEcatStationDrive.h"
#include "DataPrompts.h"
#include "EcatEmergencyStop.h"
#include "EcatWindowHooks.h"
#include "EcatSegmentFixture.h"
#include "EcatSysParam.h"

namespace ectest {

using namespace ecat;

inline CGlobalVariable* AddVar(CGlobalModule& m, const char* code, int addr, int width, int sign, int decimals) {
  auto* v = new CGlobalVariable();
  v->m_strCode = code;
  v->m_strName = code;
  v->m_nAddress = addr;
  v->m_nWidth = width;
  v->m_bSign = sign;
  v->m_nDecimalPlaces = decimals;
  m.m_Variables.Add(code, v, 1);
  return v;
}

inline long MsSince(std::chrono::steady_clock::time_point t0) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

inline bool WaitFor(const std::function<bool()>& cond, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class DriveAccessTest : public ectest::SegmentFixture {
 protected:
  void Build(int slaves) {
    StartSegment(slaves);
    if (IsSkipped() || HasFatalFailure()) return;
    auto dict = std::make_shared<CGlobalModule>();
    dict->m_strName = "T_210.1.mdb";
    AddVar(*dict, "P0312", 0x030C, 16, 1, 0);
    AddVar(*dict, "P0313", 0x030D, 16, 0, 0);
    AddVar(*dict, "P0105", 0x0105, 32, 1, 2);
    CGlobalVariable* mode = AddVar(*dict, "P0001", 0x0001, 16, 0, 0);
    mode->m_nInput = 1;
    for (auto [v, t] : {std::pair{0, "位置"}, {1, "速度"}, {2, "转矩"}}) {
      auto* item = new CVariableItem(v, t);
      mode->m_Options.Add(item, item);
    }
    for (int i = 1; i <= slaves; ++i) {
      seg.Slave(i).SetRegister(0x030C, 0);
      seg.Slave(i).SetRegister(0x030D, 0);
      seg.Slave(i).SetRegister(0x0001, 0);
    }
    RegisterGlobalModule(dict, sys.m_pGlobalModuleAgent.get());
    for (int i = 1; i <= slaves; ++i) sys.m_pProjectModuleAgent->Add(BuildProjectModule(dict, std::to_string(i)));
    sys.SetSelectedModule(sys.m_pProjectModuleAgent->GetAt(0));
    master = std::shared_ptr<CECATMaster>(OpenMaster(&sys).release());
    sys.SetMaster(master);
  }
  void TearDown() override {
    sys.SetMaster(nullptr);
    master.reset();
    dataprompt::SetHandler({});
    SetWindowHooks({});
    SegmentFixture::TearDown();
  }
  CSysParam sys;  // settings never loaded: nothing is written at exit
  std::shared_ptr<CECATMaster> master;
};

}  // namespace ectest
