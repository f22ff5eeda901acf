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
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "DriveSim.h"
#include "LinkFaultFixture.h"
#include "LinkOperations.h"
#include "SimLinkFixture.h"

using namespace std::chrono;

TEST_F(LinkFaultTest, EveryFaultOnEveryFunctionEndsInTheRightValueOrAFailure) { EveryFaultOnEveryFunction(); }

// A standard Modbus slave, or a drive whose device query answers are lost:
// no fence can be a device query, and no kind of request is locked out.
TEST_F(LinkFaultTest, EveryFaultOnEveryFunctionOnAPeerWithoutTheDeviceQuery) {
  drive.SetDeviceQuery(false);
  EveryFaultOnEveryFunction();
}

void LinkFaultTest::EveryFaultOnEveryFunction() {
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
      // A buffering gateway: every reply comes once more, together with the
      // reply to the request L later (ahead of it); the first on a port
      // opened afresh, whose line has shown nothing yet.
      {"every reply again ahead of the next one, on a port opened afresh",
       [&](sim::Faults& f) { Reopen(); f.RepeatLater(1); }, -1, 50},
      {"every reply again 2 requests later", [&](sim::Faults& f) { f.RepeatLater(2); }, -1, 50},
      {"every reply again 3 requests later", [&](sim::Faults& f) { f.RepeatLater(3); }, -1, 50},
      {"every reply again 3 requests later, on a port opened afresh",
       [&](sim::Faults& f) { Reopen(); f.RepeatLater(3); }, -1, 50},
      {"every reply again behind the one 2 requests later", [&](sim::Faults& f) { f.RepeatLater(2, always, false); },
       -1, 50},
      // Last of all: the repeats it still has due when the row ends come
      // with the requests after it, and a row that opens the port afresh
      // would get them on books that never knew their replies (a line that
      // repeats across a reopening is beyond what the link can tell). The
      // rows after this one (the next function's first) keep the port open.
      {"every reply again 4 requests later", [&](sim::Faults& f) { f.RepeatLater(4); }, -1, 50},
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
      drive.GetFaults().RepeatLater(1, 0);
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

// An adapter that hands back every byte the program sends: a write is never
// done from its own echo, with a drive on the line, with none, or with the
// drive refusing it; every kind of request goes on working.
TEST_F(LinkFaultTest, ALocalEchoIsNeverTakenForAReply) {
  drive.SetEcho(true);
  sim::RegisterMap& regs = drive.Registers();
  regs.Define(0x0940, 16, 0x4000, false);
  regs.Define(0x0960, 32, 0, false);
  const std::vector<uint8_t> page = NumberedPage();
  drive.SetSamplePage(0, page);
  struct Row {
    const char* what;
    std::function<void(sim::Faults&)> arm;
    bool answered;     // the drive answers
    int refusal;       // the code of the drive's refusal of the writes, or 0
    std::vector<const char*> firsts;  // the first request after opening
  } rows[] = {
      {"with a drive", [](sim::Faults&) {}, true, 0, {"write", "read"}},
      // Only the echo comes back (the drive is another station).
      {"with no drive on the line", [](sim::Faults&) {}, false, 0, {"write", "read"}},
      {"with the drive refusing the writes",
       [](sim::Faults& f) {
         f.SetException(0x0940, 4, sim::Faults::kAlways, 0x06);
         f.SetException(0x0960, 4, sim::Faults::kAlways, 0x10);
       },
       true, 4, {"write", "read"}},
      // A slow drive: its refusal comes well after the echo (at 9,600 baud
      // the refusal alone takes 5.7 ms on the wire).
      {"with the drive refusing the writes 25 ms after the echo",
       [](sim::Faults& f) {
         f.SetException(0x0940, 4, sim::Faults::kAlways, 0x06);
         f.SetException(0x0960, 4, sim::Faults::kAlways, 0x10);
         f.SetReplyDelay(milliseconds(25));
       },
       true, 4, {"write", "read"}},
      {"with the drive refusing the writes 40 ms after the echo",
       [](sim::Faults& f) {
         f.SetException(0x0940, 4, sim::Faults::kAlways, 0x06);
         f.SetException(0x0960, 4, sim::Faults::kAlways, 0x10);
         f.SetReplyDelay(milliseconds(40));
       },
       true, 4, {"write", "read"}},
      {"with a drive answering 40 ms after the echo", [](sim::Faults& f) { f.SetReplyDelay(milliseconds(40)); }, true,
       0, {"write", "read"}},
  };
  for (const auto& row : rows) {
    // A write first: the request whose echo reads as its reply.
    for (const char* first : row.firsts) {
      SCOPED_TRACE(std::string(row.what) + ", first a " + first);
      drive.GetFaults().Clear();
      row.arm(drive.GetFaults());
      drive.SetStation(row.answered ? 1 : 9);
      Reopen();
      uint32_t v = 0;
      if (std::string(first) == "read") EXPECT_EQ(row.answered ? 1 : 0, oper.ReadRegister16(0x0940, v, 1));
      const auto t0 = steady_clock::now();
      const int wrote = oper.WriteRegister16(0x0940, 0x1234, 1);
      EXPECT_EQ(row.answered && !row.refusal ? 1 : 0, wrote);
      if (row.refusal) {
        EXPECT_EQ(row.refusal, master.GetLastError());
        EXPECT_LT(steady_clock::now() - t0, milliseconds(600)) << "a refusal is not a missing reply";
      }
      EXPECT_EQ(row.answered && !row.refusal ? 0x1234u : 0x4000u, regs.Get16(0x0940));
      regs.Set16(0x0940, 0x4000);
      const int wrote32 = oper.WriteRegister32(0x0960, 0x00050006, 0, 1);
      EXPECT_EQ(row.answered && !row.refusal ? 1 : 0, wrote32);
      if (row.refusal) EXPECT_EQ(row.refusal, master.GetLastError());
      EXPECT_EQ(row.answered ? 1 : 0, oper.ReadRegister16(0x0940, v, 1));
      if (row.answered) EXPECT_EQ(0x4000u, v);
      uint8_t data[128] = {};
      const int block = oper.WithTries(1, [&](CModbusRTU2* m, uint8_t a) { return ReadSampleBlock(5, m, a, data); });
      EXPECT_EQ(row.answered ? 1 : 0, block);
      if (block) EXPECT_EQ(0, std::memcmp(data, page.data() + 5 * 128, 128));
      uint8_t label[255];
      int count = 0;
      EXPECT_EQ(row.answered ? 1 : 0, oper.WithTries(1, [&](CModbusRTU2* m, uint8_t a) {
        return ReadDeviceBlock(count, m, a, label);
      }));
    }
  }
}

// Refusals that are byte for byte the one before (an exception frame names
// no register), in both forms of a refused multiple write: each ends its
// try as a refusal with its code, at once, and the next request is served.
TEST_F(LinkFaultTest, EqualRefusalsInARowAreRefusals) {
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 4; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  regs.Define(0x0960, 32, 0, false);
  regs.Define(0x0962, 32, 0, false);
  sim::Faults& f = drive.GetFaults();
  f.SetException(0x0940, 4, sim::Faults::kAlways, 0x06);
  f.SetException(0x0941, 4, sim::Faults::kAlways, 0x06);
  f.SetException(0x0942, 2, sim::Faults::kAlways, 0x03);
  f.SetException(0x0943, 2, sim::Faults::kAlways, 0x03);
  f.SetException(0x0960, 4, sim::Faults::kAlways, 0x10);
  f.SetException(0x0962, 4, sim::Faults::kAlways, 0x10);
  struct Row {
    const char* what;
    bool standardForm;  // 5-byte 0x90
    std::function<int()> refused;
    int code;
  };
  uint32_t v = 0;
  const Row rows[] = {
      {"a write", false, [&] { return oper.WriteRegister16(0x0940, 1, 1); }, 4},
      {"another write", false, [&] { return oper.WriteRegister16(0x0941, 1, 1); }, 4},
      {"the first write again", false, [&] { return oper.WriteRegister16(0x0940, 1, 1); }, 4},
      {"a read", false, [&] { return oper.ReadRegister16(0x0942, v, 1); }, 2},
      {"another read", false, [&] { return oper.ReadRegister16(0x0943, v, 1); }, 2},
      {"a 32-bit write, 8-byte refusal", false, [&] { return oper.WriteRegister32(0x0960, 1, 0, 1); }, 4},
      {"another, 8-byte refusal", false, [&] { return oper.WriteRegister32(0x0962, 1, 0, 1); }, 4},
      {"a 32-bit write, 5-byte refusal", true, [&] { return oper.WriteRegister32(0x0960, 1, 0, 1); }, 4},
      {"another, 5-byte refusal", true, [&] { return oper.WriteRegister32(0x0962, 1, 0, 1); }, 4},
      {"a write again, 5-byte refusals on", true, [&] { return oper.WriteRegister16(0x0941, 1, 1); }, 4},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      drive.SetStandardRefusal(row.standardForm);
      const auto t0 = steady_clock::now();
      EXPECT_EQ(0, row.refused());
      EXPECT_EQ(row.code, master.GetLastError());
      EXPECT_LT(steady_clock::now() - t0, milliseconds(600)) << "a refusal is not a missing reply";
      // No kind is locked out after it.
      EXPECT_EQ(1, oper.ReadRegister16(0x0940, v, 1));
      EXPECT_EQ(0x4000u, v);
    }
  }
}

// After a spell without answers (the device query fences lost with it, so a
// read fence goes first), the drive answers again but refuses the read fence
// (a register it does not have next to the one asked): the refusal comes at
// once from a drive that answers, so the same try goes on with a fence still
// free and the read is served, at once, in its one try.
TEST_F(LinkFaultTest, AFenceTheDriveRefusesCostsNoTry) {
  sim::RegisterMap& regs = drive.Registers();
  regs.Define(0x2028, 16, 0x1234, false);
  regs.Define(0x2002, 16, 0, false);
  sim::Faults& f = drive.GetFaults();
  f.SetException(0x2029, 2, sim::Faults::kAlways, 0x03);
  uint32_t v = 0;
  f.DropReplies();
  EXPECT_EQ(0, oper.ReadRegister16(0x2002, v, 1));  // its reply owed
  EXPECT_EQ(0, oper.ReadRegister16(0x2028, v, 1));  // its device query fence lost
  f.Clear();
  f.SetException(0x2029, 2, sim::Faults::kAlways, 0x03);
  const size_t since = drive.RequestLog().size();
  const auto t0 = steady_clock::now();
  EXPECT_EQ(1, oper.ReadRegister16(0x2028, v, 1));
  EXPECT_LT(steady_clock::now() - t0, milliseconds(600)) << "a refusal is not a missing reply";
  EXPECT_EQ(0x1234u, v);
  const auto log = drive.RequestLog();
  bool refusedFence = false;
  for (size_t i = since; i < log.size(); ++i)
    refusedFence |= log[i].function == 0x03 && log[i].address == 0x2028 && log[i].count == 2;
  EXPECT_TRUE(refusedFence) << "no read fence was tried";
}

// A port opened afresh on a line paced like a real one that sends every
// reply again ahead of the reply to a request 1-3 later: before the line has
// shown anything, the first repeat equals an earlier reply byte for byte and
// comes when the reply it stands in front of would. The reply behind it at
// the line's next chance decides: every read gets its own value.
TEST_F(LinkFaultTest, OnAPortOpenedAfreshTheFirstRepeatIsNotTakenForTheReplyBehindIt) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 8; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  for (int lag = 1; lag <= 3; ++lag) {
    SCOPED_TRACE("every reply again " + std::to_string(lag) + " requests later");
    drive.GetFaults().Clear();
    Reopen();
    drive.GetFaults().RepeatLater(lag);
    ExpectReadsRight(0, 8);
    // The repeats still due come with the next requests, and the line says
    // what it still has to say before the port is opened again (the flush
    // reads take each other's replies, and the last one is still on its
    // way): frames from before the opening are not what this test is about.
    drive.GetFaults().RepeatLater(1, 0);
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) oper.ReadRegister16(0x0940, v, 1);
    std::this_thread::sleep_for(milliseconds(200));
  }
}

// A line still holding replies when the port is closed (a buffering
// gateway, or a reply held back until the next request: lag 0) sends them
// with the first requests after it is opened again, ahead of their replies
// or behind them, with the shape of those replies.
// Asked by this link before the closing, or by another master that had the
// port before it: no read gets a held reply's value.
TEST_F(LinkFaultTest, RepliesTheLineStillHoldsWhenThePortIsOpenedAgainAreNoNewRequestsAnswers) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 8; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  struct Row {
    int lag;
    bool ahead;
    bool otherMaster;
  } rows[] = {{1, true, false}, {2, true, false}, {3, true, false}, {4, true, false}, {2, false, false},
              {0, true, false}, {1, true, true},  {2, true, true},  {3, true, true},  {2, false, true},
              {0, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE((row.lag == 0 ? std::string("the last reply held until the next request")
                               : "every reply again " + std::to_string(row.lag) + " requests later, " +
                                     (row.ahead ? "ahead of" : "behind") + " its reply") +
                 ", asked " + (row.otherMaster ? "by another master" : "by this link"));
    drive.GetFaults().Clear();
    std::this_thread::sleep_for(milliseconds(100));
    if (row.lag > 0) drive.GetFaults().RepeatLater(row.lag, sim::Faults::kAlways, row.ahead);
    uint32_t v = 0;
    // The last read's one try ends without its reply, which the drive then
    // sends with the next request it hears.
    const auto ask = [&](CModbusRTUOper& o, uint16_t i) {
      if (row.lag == 0 && i == 3) drive.GetFaults().LateReply(1);
      o.ReadRegister16(static_cast<uint16_t>(0x0940 + i), v, row.lag == 0 && i == 3 ? 1 : 3);
    };
    if (row.otherMaster) {
      master.GetAgent()->Close();
      CModbusRTU2 other;
      CSimpleLinkContext otherContext;
      otherContext.m_pMaster = &other;
      CModbusRTUOper otherOper{otherContext};
      ASSERT_EQ(1, OpenComPort(port, &other, 57600, 0, 2));
      for (uint16_t i = 0; i < 4; ++i) ask(otherOper, i);
      other.GetAgent()->Close();
    } else {
      for (uint16_t i = 0; i < 4; ++i) ask(oper, i);
      master.GetAgent()->Close();
    }
    // Only the replies it still holds come again.
    drive.GetFaults().RepeatLater(1, 0);
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
    ExpectReadsRight(4, 8);
  }
}

// A frame from before the opening that comes on its own clock, not with a
// request: a reply more than a reply time late to a read asked before the
// close, or one the line held that goes out as the next request arrives.
// It lands just after the first read after the opening went out, and that
// read's own reply (of the same shape) comes a turnaround later, beyond the
// line's next chance behind the frame. The read never gets the old value.
TEST_F(LinkFaultTest, AFrameFromBeforeTheOpeningOnItsOwnClockIsNotTheFirstReadsAnswer) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 8; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  struct Row {
    bool held;  // held until the next request arrives; else 300 ms late
    int turnaroundMs;
  } rows[] = {{true, 2}, {true, 8}, {false, 2}, {false, 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.held ? "a reply held until the next request" : "a reply 300 ms late") +
                 ", the drive's turnaround " + std::to_string(row.turnaroundMs) + " ms");
    drive.GetFaults().Clear();
    std::this_thread::sleep_for(milliseconds(400));
    uint32_t v = 0;
    if (row.held) drive.GetFaults().LateReply(1);
    else drive.GetFaults().SetReplyDelay(milliseconds(300), 1);
    const size_t before = drive.RequestLog().size();
    EXPECT_EQ(0, oper.ReadRegister16(0x0940, v, 1));
    const auto log = drive.RequestLog();
    ASSERT_LT(before, log.size());
    const auto askedAt = log[before].time;
    master.GetAgent()->Close();
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
    drive.GetFaults().SetReplyDelay(milliseconds(row.turnaroundMs), 1);
    // The late reply goes out 300 ms after its request reached the drive:
    // the first read leaves just before.
    if (!row.held) std::this_thread::sleep_until(askedAt + milliseconds(299));
    ExpectReadsRight(4, 8);
  }
}

// A line that sends every reply again a few requests later, and the same
// write (register and value) asked again and again: its echo is byte for
// byte the earlier one's repeat. It is proven with requests of other
// shapes, never by sending the write again in the same try (the drive
// would do it twice); each try ends done or failed, a write given three
// tries is done, and the reads in between keep their right values.
TEST_F(LinkFaultTest, TheSameWriteOnARepeatingLineIsNeverSentTwiceInOneTry) {
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 4; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  regs.Define(0x0944, 16, 0, false);
  regs.Define(0x0962, 32, 0, false);
  struct Row {
    const char* what;
    int lag;
    bool ahead;
  } rows[] = {
      {"ahead of the next reply", 1, true}, {"2 requests later", 2, true}, {"3 requests later", 3, true},
      {"4 requests later", 4, true},        {"behind the one 2 later", 2, false},
  };
  // A 0x10 write's answer names only its register and count.
  struct Kind {
    const char* what;
    uint8_t fc;
    uint16_t reg;
    std::function<int(int)> write;
  } kinds[] = {
      {"0x06", 0x06, 0x0944, [&](int tries) { return oper.WriteRegister16(0x0944, 0x1234, tries); }},
      {"0x10", 0x10, 0x0962, [&](int tries) { return oper.WriteRegister32(0x0962, 0x00051234, 0, tries); }},
  };
  for (const Kind& kind : kinds) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(kind.what) + ", every reply again " + row.what);
      drive.GetFaults().Clear();
      drive.GetFaults().RepeatLater(row.lag, sim::Faults::kAlways, row.ahead);
      int wrong = 0;
      // One try each: the write goes out once, and the try ends done or
      // failed; with three tries each one is done.
      for (int i = 0; i < 16; ++i) {
        const int tries = i < 8 ? 1 : 3;
        const size_t before = drive.RequestLog().size();
        const int ok = kind.write(tries);
        const auto log = drive.RequestLog();
        int sent = 0;
        for (size_t k = before; k < log.size(); ++k) sent += log[k].function == kind.fc && log[k].address == kind.reg;
        if (tries == 1) EXPECT_EQ(1, sent) << "write " << i;
        else EXPECT_EQ(1, ok) << "write " << i;
        // Another request between them, or the two would be copies of one.
        const uint16_t reg = static_cast<uint16_t>(0x0940 + i % 4);
        uint32_t v = 0;
        if (oper.ReadRegister16(reg, v, 3)) wrong += v != 0x4000u + i % 4;
      }
      EXPECT_EQ(0, wrong);
      uint32_t v = 0;
      drive.GetFaults().RepeatLater(1, 0);
      for (int k = 0; k < 5; ++k) oper.ReadRegister16(0x0940, v, 1);
    }
  }
}

// On a line paced like a real one, a reply the line sends again right behind
// a later one is still arriving when the request after that starts. It is
// read to its end and shown to the books first: cut off, its rest (here the
// low byte of a value, which reads as a function code, and the CRC) would
// pass for the head of a frame and swallow the next reply, and the line
// would never be known to repeat.
TEST_F(LinkFaultTest, OnAPacedLineAFrameStillArrivingWhenTheNextRequestStartsIsReadToItsEnd) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  const uint16_t values[] = {0x1003, 0x2006, 0x3010, 0x4045, 0x507B, 0x6083, 0x7090, 0x80C5};
  for (uint16_t i = 0; i < 8; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, values[i], false);
  for (int lag = 1; lag <= 2; ++lag) {
    SCOPED_TRACE("every reply again behind the one " + std::to_string(lag) + " requests later");
    drive.GetFaults().Clear();
    Reopen();
    drive.GetFaults().RepeatLater(lag, sim::Faults::kAlways, false);
    int wrong = 0, failed = 0;
    for (uint16_t i = 0; i < 8; ++i) {
      uint32_t v = 0;
      if (!oper.ReadRegister16(static_cast<uint16_t>(0x0940 + i), v, 1)) ++failed;
      else wrong += v != values[i];
    }
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, failed) << "a reply was lost with the rest of a repeat";
    EXPECT_TRUE(master.RepeatsShown());
    drive.GetFaults().RepeatLater(1, 0);
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) oper.ReadRegister16(0x0940, v, 1);
  }
}
