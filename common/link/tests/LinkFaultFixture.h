// The fixture of the link's fault tests: a master on a simulated drive
// that misbehaves as each test arms it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "SimLinkFixture.h"

class LinkFaultTest : public SimLinkFixture<340> {
 protected:
  // Every fault of the table on every function (link_faults_test.cpp).
  void EveryFaultOnEveryFunction();
  // Closes and opens the port again: what the link learned of the line
  // (its echo) is learned afresh.
  void Reopen() {
    master.GetAgent()->Close();
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
  }
  // Past the requests right after the opening: the port is in service, and
  // its line has shown nothing.
  void Serve() {
    uint32_t v = 0;
    for (uint64_t i = 0; i < ReplyMatcher::kNewPortRequests + 8; ++i) ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 3));
  }
  // One reply comes after its try gave up: the line has shown a late reply,
  // and nothing else.
  void ShowALateReply() {
    uint32_t v = 0;
    drive.GetFaults().SetReplyDelay(std::chrono::milliseconds(260), 1);
    EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 3));
    ASSERT_FALSE(master.RepeatsShown());
  }
  // Reads 0x0940 + first .. 0x0940 + last - 1 (3 tries each), defined as
  // 0x4000 + i, all of one shape: each read gets its own value.
  void ExpectReadsRight(uint16_t first, uint16_t last) {
    int wrong = 0, failed = 0;
    for (uint16_t i = first; i < last; ++i) {
      uint32_t v = 0;
      if (!oper.ReadRegister16(static_cast<uint16_t>(0x0940 + i), v, 3)) ++failed;
      else wrong += v != 0x4000u + i;
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, failed);
  }
};

// Pages of sample memory whose every block is different.
inline std::vector<uint8_t> NumberedPage() {
  std::vector<uint8_t> page(64 * 128);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i / 128 * 37 + i % 128);
  return page;
}
