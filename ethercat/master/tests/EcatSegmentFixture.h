#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CECATMaster.h"
#include "EcSimSegment.h"
#include "EcTestSupport.h"

namespace ectest {

// A veth pair with a simulated segment on its namespaced end. Tests open
// only the master end of this pair.
class SegmentFixture : public ::testing::Test {
 protected:
  void StartSegment(int slaves, bool lastWithoutMailbox = false) {
    std::string why;
    if (!net.Create(&why)) GTEST_SKIP() << "EtherCAT segment tests skipped: " << why;
    for (int i = 1; i <= slaves; ++i) {
      ecsim::SimSlave& s = seg.AddSlave(!(lastWithoutMailbox && i == slaves));
      s.SetVersion(static_cast<uint16_t>(2100 + i));
      s.SetRegister(0x3107, 0);
      s.SetRegister(0x12FF, 0);
      s.SetRegister(0x0105, 0, 32);
    }
    ASSERT_TRUE(seg.Start(net.ns, net.slave, &why)) << why;
  }
  // A master on the test's own adapter, opened.
  std::unique_ptr<ecat::CECATMaster> OpenMaster(ecat::CSysParam* sys = nullptr) {
    auto m = std::make_unique<ecat::CECATMaster>(net.master, sys);
    EXPECT_TRUE(m->OpenNetwork());
    return m;
  }
  void TearDown() override {
    seg.Stop();
    net.Destroy();
  }

  VethNetns net;
  ecsim::SimSegment seg;
};

}  // namespace ectest
