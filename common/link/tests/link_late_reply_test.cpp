// The link against a simulated drive that answers seconds late: every reply
// of a spell comes D seconds after its request, far beyond every wait, and
// the replies behind it queue up. No answer is ever taken for another
// request's, and once the drive has said what it had to say, every kind of
// request is served again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "SimLinkFixture.h"

using namespace std::chrono;

namespace {

class LinkLateReplyTest : public SimLinkFixture<380>, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(LinkLateReplyTest, RepliesSecondsLateAreNeverTakenForAnotherRequest) {
  const milliseconds delay(GetParam());
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 4; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  regs.Define(0x2028, 16, 3, false);
  regs.Define(0x0960, 32, 0x00012345, false);
  std::vector<uint8_t> page(64 * 128);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i / 128 * 37 + i % 128);
  drive.SetSamplePage(0, page);
  int wrong = 0;
  // Each kind of request, checked against what the drive holds.
  const std::function<int(int)> kinds[] = {
      [&](int tries) {
        uint32_t v = 0;
        if (!oper.ReadRegister16(0x2028, v, tries)) return 0;
        wrong += v != 3;
        return 1;
      },
      [&](int tries) {
        uint32_t v = 0;
        if (!oper.ReadRegister16(0x0941, v, tries)) return 0;
        wrong += v != 0x4001;
        return 1;
      },
      [&](int tries) {
        uint32_t v = 0;
        if (!oper.ReadRegister32(0x0960, v, 0, tries)) return 0;
        wrong += v != 0x00012345u;
        return 1;
      },
      [&](int tries) { return oper.WriteRegister16(0x0942, 0x4002, tries); },
      [&](int tries) { return oper.WriteRegister32(0x0960, 0x00012345, 0, tries); },
      [&](int tries) {
        uint8_t data[128];
        if (!oper.WithTries(tries, [&](CModbusRTU2* m, uint8_t a) { return ReadSampleBlock(7, m, a, data); })) return 0;
        wrong += std::memcmp(data, page.data() + 7 * 128, 128) != 0;
        return 1;
      },
  };
  // The first requests of the spell go unanswered within their waits; the
  // replies come D later, the ones behind them in order after.
  drive.GetFaults().SetReplyDelay(delay, 6);
  const auto start = steady_clock::now();
  for (int round = 0; round < 2; ++round)
    for (const auto& kind : kinds) kind(round == 0 ? 2 : 1);
  EXPECT_EQ(0, wrong) << "during the spell";
  // A request asked while the late replies come in: right, or a failure.
  std::this_thread::sleep_until(start + delay - milliseconds(300));
  for (int i = 0; i < 3; ++i)
    for (const auto& kind : kinds) kind(1);
  EXPECT_EQ(0, wrong) << "while the late replies come";
  // Once the queue has drained, every kind is served again.
  drive.GetFaults().SetReplyDelay(milliseconds(0), 0);
  std::this_thread::sleep_until(steady_clock::now() + delay + milliseconds(500));
  for (const auto& kind : kinds) EXPECT_EQ(1, kind(3));
  EXPECT_EQ(0, wrong);
}

INSTANTIATE_TEST_SUITE_P(Delays, LinkLateReplyTest, ::testing::Values(3500, 8000));
