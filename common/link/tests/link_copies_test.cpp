// The link against a simulated drive whose line sends a reply's copy held
// up behind later requests, or whose caller cut a try short with its reply
// on its way: each request gets its own answer, or a failure, and the line
// is taken for one that repeats only when it does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CThread.h"
#include "DriveSim.h"
#include "LinkFaultFixture.h"
#include "LinkOperations.h"

using namespace std::chrono;

// A line sends a reply again, the copy held up until the next read of the
// same length has gone out (or the one after it, behind the next read's
// own reply), and the drive's own answer to that read well behind it: the
// first repeat the line shows has the very bytes that read's answer may
// have, and nothing in its timing or bytes tells it from one. The read gets
// its own value, never the copy's: on a port opened a short while ago and
// on one in service, on a line that has shown a late reply before and on
// one that has shown nothing at all. So does a block read (every block
// reply has one shape, and a block's index is not in it), a read of a
// register with none beside it, and a 32-bit write the drive refuses,
// behind the echo of an earlier write to the same registers (an echo names
// only the registers): it is told refused, never done.
TEST_F(LinkFaultTest, AReadsCopyHeldUpPastTheNextReadIsNeverThatReadsAnswer) {
  sim::RegisterMap& regs = drive.Registers();
  for (uint16_t i = 0; i < 6; ++i) regs.Define(static_cast<uint16_t>(0x0940 + i), 16, 0x4000u + i, false);
  regs.Define(0x0A40, 32, 0x00010002u, false);
  regs.Define(0x0A42, 32, 0x00030004u, false);
  regs.Define(0x0A44, 16, 0x0005u, false);
  // Registers with no register on either side.
  regs.Define(0x0950, 16, 0x4010u, false);
  regs.Define(0x0952, 16, 0x4012u, false);
  regs.Define(0x0960, 32, 0, false);
  const std::vector<uint8_t> page = NumberedPage();
  drive.SetSamplePage(0, page);
  using Read = std::function<int(int)>;  // 1 right, 0 wrong, -1 failed
  const auto read16 = [&](uint16_t reg) -> Read {
    return [&, reg](int tries) {
      uint32_t v = 0;
      if (!oper.ReadRegister16(reg, v, tries)) return -1;
      return v == 0x4000u + (reg - 0x0940) ? 1 : 0;
    };
  };
  const auto read32 = [&](uint16_t reg, uint32_t expected) -> Read {
    return [&, reg, expected](int tries) {
      uint32_t v = 0;
      if (!oper.ReadRegister32(reg, v, 0, tries)) return -1;
      return v == expected ? 1 : 0;
    };
  };
  const auto block = [&](uint16_t index) -> Read {
    return [&, index](int tries) {
      uint8_t data[128];
      if (!oper.WithTries(tries, [&](CModbusRTU2* m, uint8_t a) { return ReadSampleBlock(index, m, a, data); }))
        return -1;
      return std::memcmp(data, page.data() + index * 128, 128) == 0 ? 1 : 0;
    };
  };
  // A write the drive refuses is right when it fails; told done, it took
  // another request's answer.
  const auto write32 = [&](uint32_t value, bool refused) -> Read {
    return [&, value, refused](int tries) {
      if (oper.WriteRegister32(0x0960, value, 0, tries)) return refused ? 0 : 1;
      return refused ? 1 : -1;
    };
  };
  // The drive refuses the second value; the write of the first value
  // leaves the echo that the line sends again.
  const auto refuseSecondValue = [&] { drive.GetFaults().SetException(0x0960, 4, sim::Faults::kAlways, 0x10, 0x0006); };
  // The link learns that 0x0950 and 0x0952 have no register beside them
  // (both read alike, so each is asked in another shape, which the drive
  // refuses on both sides), then 0x0952 gets a value of its own.
  const auto learnNoNeighbours = [&] {
    regs.Set16(0x0952, 0x4010);
    EXPECT_EQ(1, read16(0x0950)(3));
    uint32_t v = 0;
    EXPECT_TRUE(oper.ReadRegister16(0x0952, v, 3));
    EXPECT_EQ(0x4010u, v);
    regs.Set16(0x0952, 0x4012);
    // The books settle (the drive answers every request) before the copy.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(1, read16(0x0941)(3));
  };
  struct Case {
    const char* what;
    bool inService;
    bool lateShown;  // the line has shown a late reply before
    int lag;         // the copy comes with the reply to the request this many later
    std::vector<Read> reads;  // the first one's reply is sent again
    uint8_t function = 0x03;  // the function whose first reply is sent again
    std::function<void()> before = nullptr;  // after the line is set, before the copy is armed
  };
  const Case cases[] = {
      {"one register, a port opened a short while ago", false, true, 1, {read16(0x0940), read16(0x0941)}},
      {"one register, a port in service", true, true, 1, {read16(0x0940), read16(0x0941)}},
      {"one register, the one after it missing", true, true, 1, {read16(0x0944), read16(0x0945)}},
      {"two registers, a port in service", true, true, 1, {read32(0x0A40, 0x00010002u), read32(0x0A42, 0x00030004u)}},
      {"clean line, one register, a port opened a short while ago", false, false, 1, {read16(0x0940), read16(0x0941)}},
      {"clean line, one register, a port in service", true, false, 1, {read16(0x0940), read16(0x0941)}},
      {"clean line, two registers, a port in service", true, false, 1,
       {read32(0x0A40, 0x00010002u), read32(0x0A42, 0x00030004u)}},
      {"clean line, two requests late", true, false, 2, {read16(0x0940), read16(0x0941), read16(0x0942)}},
      {"clean line, no register on either side", true, false, 1, {read16(0x0950), read16(0x0952)}, 0x03,
       learnNoNeighbours},
      {"clean line, blocks, a port opened a short while ago", false, false, 1, {block(3), block(4)}, 0x7B},
      {"clean line, blocks, a port in service", true, false, 1, {block(3), block(4)}, 0x7B},
      {"clean line, blocks, two requests late", true, false, 2, {block(3), block(4), block(5)}, 0x7B},
      {"a line that has shown a late reply, blocks", true, true, 1, {block(3), block(4)}, 0x7B},
      {"clean line, a 32-bit write refused behind an earlier one's echo", true, false, 1,
       {write32(0x00050000, false), write32(0x00060000, true)}, 0x10, refuseSecondValue},
      {"clean line, a 32-bit write refused, the echo two requests late", true, false, 2,
       {write32(0x00050000, false), read16(0x0941), write32(0x00060000, true)}, 0x10, refuseSecondValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.GetFaults().Clear();
    Reopen();
    if (c.inService) Serve();
    if (c.lateShown) ShowALateReply();
    if (c.before) c.before();
    if (!c.lateShown) {
      ASSERT_FALSE(master.Doubtful());
    }
    drive.GetFaults().ApplyTo(c.function);
    drive.GetFaults().RepeatLater(c.lag, 1, true, milliseconds(60));
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < c.reads.size(); ++i) EXPECT_EQ(1, c.reads[i](pass == 0 && i == 0 ? 1 : 3)) << pass << " " << i;
  }
}

// A try its caller cut short once its write had gone out (a JOG press
// overtaken by its release), the reply still on its way, and the very same
// write asked next with one try, on a port opened a short while ago: the two
// equal answers that come are one for each copy, whether the cut copy's
// comes while the next one's is listened for or the moment the next copy
// reaches the drive. The write is done in that try, the line is not taken
// for one that sends replies again, and a write answered before is still
// done in its one try.
TEST_F(LinkFaultTest, TheSameWriteRightAfterATryCutShortIsDoneInItsOneTry) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  regs.Define(0x0944, 16, 0, false);
  regs.Define(0x0945, 16, 0, false);
  struct Row {
    const char* what;
    bool heldUntilNext;  // else 100 ms late
  } rows[] = {{"the cut copy's reply 100 ms late", false}, {"the cut copy's reply held until the next request", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    drive.GetFaults().Clear();
    Reopen();
    // Each written twice before, as a window's pass does: their answers'
    // repeats could send the same bytes.
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(1, oper.WriteRegister16(0x0944, 0x1406, 1));
      ASSERT_EQ(1, oper.WriteRegister16(0x0945, 2, 1));
    }
    // The cut try is over, and the next write out, before its reply comes.
    if (row.heldUntilNext) drive.GetFaults().LateReply(1);
    else drive.GetFaults().SetReplyDelay(milliseconds(100), 1);
    const size_t before = drive.RequestLog().size();
    {
      CThread worker;
      worker.m_dwExitTimeout = 2000;
      worker.Start([&](CThread*) { oper.WriteRegister16(0x0944, 0x1406, 10); });
      const auto until = steady_clock::now() + seconds(2);
      while (drive.RequestLog().size() == before && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(1));
      ASSERT_LT(before, drive.RequestLog().size()) << "the write never reached the drive";
    }  // quit, and waited for
    EXPECT_EQ(1, oper.WriteRegister16(0x0944, 0x1406, 1));
    EXPECT_FALSE(master.RepeatsShown());
    EXPECT_EQ(1, oper.WriteRegister16(0x0945, 2, 1));
    const auto log = drive.RequestLog();
    int first = 0, second = 0;
    for (size_t i = before; i < log.size(); ++i) {
      first += log[i].function == 0x06 && log[i].address == 0x0944;
      second += log[i].function == 0x06 && log[i].address == 0x0945;
    }
    EXPECT_EQ(2, first) << "the cut try's write and the next one's, each once";
    EXPECT_EQ(1, second);
  }
}

// The same for a read whose value changed between the copies (a position
// read of a moving axis): the cut copy's answer and the next one's have
// other bytes. The later copy's answer is the read's, the line is not taken
// for one that sends replies again, and a write answered before is still
// done in its one try.
TEST_F(LinkFaultTest, TheSameReadRightAfterATryCutShortGetsTheNewValueAndNoSignOfRepeats) {
  drive.SetLinePacing(true);
  sim::RegisterMap& regs = drive.Registers();
  regs.Define(0x0944, 16, 0, false);
  regs.Define(0x0946, 16, 0, false);
  struct Row {
    const char* what;
    bool heldUntilNext;  // else 100 ms late
  } rows[] = {{"the cut copy's reply 100 ms late", false}, {"the cut copy's reply held until the next request", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    drive.GetFaults().Clear();
    regs.Set16(0x0944, 1);
    Reopen();
    uint32_t v = 0;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(1, oper.ReadRegister16(0x0944, v, 1));
      ASSERT_EQ(1, oper.WriteRegister16(0x0946, 2, 1));
    }
    drive.GetFaults().ApplyTo(0x03);
    if (row.heldUntilNext) drive.GetFaults().LateReply(1);
    else drive.GetFaults().SetReplyDelay(milliseconds(100), 1);
    const size_t before = drive.RequestLog().size();
    {
      CThread worker;
      worker.m_dwExitTimeout = 2000;
      worker.Start([&](CThread*) {
        uint32_t cut = 0;
        oper.ReadRegister16(0x0944, cut, 10);
      });
      const auto until = steady_clock::now() + seconds(2);
      while (drive.RequestLog().size() == before && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(1));
      ASSERT_LT(before, drive.RequestLog().size()) << "the read never reached the drive";
    }  // quit, and waited for
    // The axis has moved on since the cut copy was answered.
    regs.Set16(0x0944, 2);
    EXPECT_EQ(1, oper.ReadRegister16(0x0944, v, 1));
    EXPECT_EQ(2u, v);
    EXPECT_FALSE(master.RepeatsShown());
    EXPECT_EQ(1, oper.WriteRegister16(0x0946, 2, 1));
  }
}
