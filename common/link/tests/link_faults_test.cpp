// The link against a simulated drive that misbehaves: replies late by any
// time, lost, damaged, repeated, with noise around them, on every function
// the link sends. An answer is the right one or a failure, never another
// request's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "DriveSim.h"
#include "LinkOperations.h"
#include "SimLinkFixture.h"

using namespace std::chrono;

namespace {

using LinkFaultTest = SimLinkFixture<340>;

}  // namespace

namespace {

// Pages of sample memory whose every block is different.
std::vector<uint8_t> NumberedPage() {
  std::vector<uint8_t> page(64 * 128);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i / 128 * 37 + i % 128);
  return page;
}

}  // namespace

TEST_F(LinkFaultTest, EveryFaultOnEveryFunctionEndsInTheRightValueOrAFailure) {
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 4; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  regs.Define(0x0960, 32, 0, false);
  const std::vector<uint8_t> page = NumberedPage();
  drive.SetSamplePage(0, page);
  int wrong = 0;

  // Request A gets the fault, then B (same function, another question)
  // goes out; for writes, B is refused by the drive, so a success for it
  // can only be an answer taken from another request.
  struct Function {
    const char* name;
    uint8_t fc;
    std::function<int(int)> a, b, recover;
  };
  auto readBlock = [&](uint16_t index, int tries) {
    uint8_t data[128];
    if (!oper.WithTries(tries, [&](CModbusRTU2* m, uint8_t a) { return ReadSampleBlock(index, m, a, data); }))
      return 0;
    wrong += std::memcmp(data, page.data() + index * 128, 128) != 0;
    return 1;
  };
  auto read16 = [&](uint16_t reg, int tries) {
    uint32_t v = 0;
    if (!oper.ReadRegister16(reg, v, tries)) return 0;
    wrong += v != 0x4000u + (reg - 0x0940);
    return 1;
  };
  auto refused = [&](int ok) {
    wrong += ok;
    return ok;
  };
  const Function functions[] = {
      {"0x03", 0x03, [&](int t) { return read16(0x0940, t); }, [&](int t) { return read16(0x0941, t); },
       [&](int t) { return read16(0x0942, t); }},
      {"0x06", 0x06, [&](int t) { return oper.WriteRegister16(0x0943, 5, t); },
       [&](int t) { return refused(oper.WriteRegister16(0x0943, 6, t)); },
       [&](int t) { return oper.WriteRegister16(0x0943, 7, t); }},
      {"0x10", 0x10, [&](int t) { return oper.WriteRegister32(0x0960, 0x00050000, 0, t); },
       [&](int t) { return refused(oper.WriteRegister32(0x0960, 0x00060000, 0, t)); },
       [&](int t) { return oper.WriteRegister32(0x0960, 0x00070000, 0, t); }},
      {"0x7B", 0x7B, [&](int t) { return readBlock(3, t); }, [&](int t) { return readBlock(4, t); },
       [&](int t) { return readBlock(5, t); }},
  };

  struct Fault {
    const char* name;
    std::function<void(sim::Faults&)> arm;
    int noiseAfterMs;  // >= 0: noise on the line this long after A went out
    int settleMs;      // time the drive needs to say what it still has to say
  };
  const int always = sim::Faults::kAlways;
  const Fault faults[] = {
      {"noise then a late reply", [](sim::Faults& f) { f.SetReplyDelay(milliseconds(260), 1); }, 60, 300},
      {"every reply 260 ms late", [&](sim::Faults& f) { f.SetReplyDelay(milliseconds(260), always); }, -1, 1200},
      {"every reply 650 ms late", [&](sim::Faults& f) { f.SetReplyDelay(milliseconds(650), always); }, -1, 2500},
      {"late beyond every wait", [](sim::Faults& f) { f.SetReplyDelay(milliseconds(1500), 1); }, -1, 1700},
      {"late until the next request", [](sim::Faults& f) { f.LateReply(1); }, -1, 50},
      {"lost", [](sim::Faults& f) { f.DropReplies(1); }, -1, 50},
      {"corrupted", [](sim::Faults& f) { f.CorruptCrc(1); }, -1, 50},
      {"repeated at once", [](sim::Faults& f) { f.RepeatReply(1); }, -1, 50},
      {"every reply repeated after the next request",
       [&](sim::Faults& f) { f.RepeatReply(always, milliseconds(30)); }, -1, 100},
      {"noise after a reply", [](sim::Faults& f) { f.SendTrailer({0x01, 0x55, 0x00}, 1); }, -1, 50},
  };
  for (const auto& fn : functions) {
    drive.GetFaults().SetException(0x0943, 4, always, 0x06, 6);
    drive.GetFaults().SetException(0x0960, 4, always, 0x10, 6);
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(fn.name) + ": " + fault.name);
      const int before = wrong;
      drive.GetFaults().ApplyTo(fn.fc);
      fault.arm(drive.GetFaults());
      std::thread noise;
      if (fault.noiseAfterMs >= 0)
        noise = std::thread([&] {
          std::this_thread::sleep_for(milliseconds(fault.noiseAfterMs));
          drive.WriteRaw({0x01, 0x55, 0x00});
        });
      fn.a(1);
      fn.b(3);
      fn.a(3);
      fn.b(3);
      if (noise.joinable()) noise.join();
      EXPECT_EQ(before, wrong);
      // Once the drive has said what it had to say, the link is in step.
      drive.GetFaults().RepeatReply(0);
      drive.GetFaults().LateReply(0);
      drive.GetFaults().SetReplyDelay(milliseconds(0), 0);
      std::this_thread::sleep_for(milliseconds(fault.settleMs));
      EXPECT_EQ(1, fn.recover(3));
      EXPECT_EQ(before, wrong);
    }
    drive.GetFaults().Clear();
  }
  EXPECT_EQ(0, wrong);
}

TEST_F(LinkFaultTest, PacedStressWithManyFaultsGivesNoWrongValue) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 8; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  regs.Define(0x0960, 32, 0x12345678u, false);
  const std::vector<uint8_t> page = NumberedPage();
  drive.SetSamplePage(0, page);
  drive.GetFaults().SetException(0x0948, 4, sim::Faults::kAlways, 0x06);  // every write there is refused
  std::mt19937 rng(37);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const uint32_t timeoutMs = 80;  // a block reply takes 26 ms of line time
  int wrong = 0, succeeded = 0, faulted = 0;
  const auto until = steady_clock::now() + seconds(25);
  int op = 0;
  for (; op < 220 && steady_clock::now() < until; ++op) {
    sim::Faults& f = drive.GetFaults();
    f.ApplyTo(0);
    switch (pick(10)) {
      case 0: f.SetReplyDelay(milliseconds(pick(2) ? 85 + pick(60) : 150 + pick(500)), 1); break;
      case 1: f.DropReplies(1); break;
      case 2: f.CorruptCrc(1); break;
      case 3: f.SendNoise({0xFF, 0x00}, 1); break;
      case 4: f.SendTrailer({0x01, 0x55, 0x00}, 1); break;
      case 5: f.RepeatReply(1, milliseconds(pick(30))); break;
      case 6: f.LateReply(1); break;
      default: --faulted; break;
    }
    ++faulted;
    const uint16_t reg = static_cast<uint16_t>(0x0940 + pick(8));
    switch (pick(5)) {
      case 0: {  // a refused write, or one of the register's own value
        const uint16_t target = pick(3) ? reg : uint16_t{0x0948};
        if (WriteSingleRegister(&master, 1, target, static_cast<uint16_t>(0x4000 + (reg - 0x0940)), timeoutMs)) {
          ++succeeded;
          wrong += target == 0x0948;  // a refused write's success is another request's echo
        }
        break;
      }
      case 1: {
        uint32_t v = 0;
        if (ReadHoldingRegister32(0x0960, &master, 1, v, 0, timeoutMs)) {
          ++succeeded;
          wrong += v != 0x12345678u;
        }
        break;
      }
      case 2: {
        const uint16_t index = static_cast<uint16_t>(pick(64));
        uint8_t data[128];
        if (ReadSampleBlock(index, &master, 1, data, timeoutMs)) {
          ++succeeded;
          wrong += std::memcmp(data, page.data() + index * 128, 128) != 0;
        }
        break;
      }
      default: {
        uint16_t v = 0;
        if (ReadHoldingRegister(reg, &master, 1, v, timeoutMs)) {
          ++succeeded;
          wrong += v != 0x4000 + (reg - 0x0940);
        }
      }
    }
  }
  EXPECT_EQ(0, wrong) << "of " << succeeded << " answers in " << op << " requests, " << faulted << " with a fault";
  EXPECT_GT(succeeded, op / 4);

  // Once the drive answers on time again, the link is in step at once.
  drive.GetFaults().Clear();
  std::this_thread::sleep_for(milliseconds(700));
  uint32_t v = 0;
  int ok = 0;
  for (int i = 0; i < 8; ++i) ok += oper.ReadRegister16(static_cast<uint16_t>(0x0940 + i), v, 2);
  EXPECT_EQ(8, ok);
}
