// The link against the simulated drive: the drive's own frames (device
// query, sample blocks, the stream, table blocks) and its fault knobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CCommunicationAgent.h"
#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "CThread.h"
#include "DriveSim.h"
#include "EmergencyStopWrite.h"
#include "LinkOperations.h"
#include "RequestSentNotice.h"
#include "SimLinkFixture.h"

using namespace std::chrono;

namespace {

class Counter : public InterfaceOSCDataChang {
 public:
  void OnDataChanged(const uint8_t* frame, size_t length) override {
    if (length == 137 && frame[1] == 0x7B) ++frames;
  }
  std::atomic<int> frames{0};
};

using LinkSimTest = SimLinkFixture<300>;

// Opens the port afresh and readies it as a case asks; where the drive's log
// stands then.
size_t OpenedAfresh(CModbusRTU2& master, int port, sim::DriveSim& drive, const std::function<void()>& before) {
  master.GetAgent()->Close();
  EXPECT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
  before();
  return drive.RequestLog().size();
}

}  // namespace

TEST_F(LinkSimTest, DeviceQueryBlocksAndTables) {
  uint8_t label[255] = {};
  int count = 0;
  ASSERT_EQ(1, ReadDeviceBlock(count, &master, 1, label));
  EXPECT_EQ(32, count);

  std::vector<uint8_t> page(64 * 128);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  drive.SetSamplePage(1, page);
  ASSERT_EQ(1, oper.WriteRegister16(0x3107, 1, 3));
  for (uint16_t block : {0, 1, 63}) {
    uint8_t data[128];
    ASSERT_EQ(1, oper.ReadBlock(block, data)) << block;
    EXPECT_EQ(0, std::memcmp(data, page.data() + block * 128, 128)) << block;
  }

  uint16_t table[100];
  for (int i = 0; i < 100; ++i) table[i] = static_cast<uint16_t>(0x1200 + i * 3 - 150);
  ASSERT_EQ(1, WriteMultipleRegisters(table, &oper, 0xFFE2, 100));
  uint8_t back[200];
  ASSERT_EQ(1, ReadHoldingRegisters(back, count, &oper, 0xFFE2, 100));
  ASSERT_EQ(200, count);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(table[i], back[2 * i] | (back[2 * i + 1] << 8)) << i;
}

TEST_F(LinkSimTest, StreamIsHandedToTheReceiverAndStopped) {
  Counter sink;
  drive.SetStreamPeriod(milliseconds(2));
  ASSERT_EQ(1, oper.WriteRegister16(0x310A, 11, 3));
  master.SetStreamReceiver(&sink);
  ASSERT_EQ(1, oper.WriteRegister16(0x3114, 1, 3));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sink.frames.load() <= 10 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(2));
  // Requests still get their answers between stream frames.
  uint32_t v = 0;
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 3));
  {
    std::lock_guard<CDriveAccessLock> guard(oper.Lock());
    EXPECT_EQ(1, master.StopScopeStream(1));
  }
  master.SetStreamReceiver(nullptr);
  EXPECT_GT(sink.frames.load(), 10);
  EXPECT_FALSE(drive.IsStreaming());
}

TEST_F(LinkSimTest, FaultKnobsReachTheirFailurePaths) {
  uint32_t v = 0;
  drive.GetFaults().CorruptCrc(1);
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(modbuserr::kBadReply, master.GetLastError());

  drive.GetFaults().SetReplyDelay(milliseconds(300), 1);
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(0, master.GetLastError());
  std::this_thread::sleep_for(milliseconds(150));  // the late reply comes and is dropped
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1));

  drive.GetFaults().SendNoise({0xFF, 0x00}, 1);
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 2));  // the first try is lost to the noise

  drive.GetFaults().SplitReply(3, milliseconds(2), 1);
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
  // A reply cut by a long silence is dropped: its rest is not taken for a frame.
  drive.GetFaults().SplitReply(2, milliseconds(120), 1);
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1));

  drive.GetFaults().SetBlockFault(sim::BlockFault::BadSum, 1);
  uint8_t data[128];
  EXPECT_EQ(0, ReadSampleBlock(0, &master, 1, data));
  EXPECT_EQ(modbuserr::kBlockSum, master.GetLastError());

  drive.GetFaults().SetException(0x0500, 4, 1, 0x10);
  EXPECT_EQ(0, oper.WriteRegister32(0x0500, 1, 0, 1));
  EXPECT_EQ(4, master.GetLastError());
}

TEST_F(LinkSimTest, UnpluggingTheDriveDropsThePort) {
  uint32_t v = 0;
  ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
  drive.Unplug();
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(0, IsPortOpen(&oper));
}

// Two threads keep the line busy with requests back to back (the status
// poll and a parameter refresh), the drive answering 60 ms late. A worker's
// stop write waits its turn: it goes out after the requests already in line,
// not after the busy threads have ended.
TEST_F(LinkSimTest, AWorkersWriteIsNotPassedOverByThreadsTakingTheLineBackToBack) {
  drive.SetLinePacing(true);
  drive.GetFaults().SetReplyDelay(milliseconds(60));
  ASSERT_EQ(1, oper.WriteRegister16(0x3107, 1, 1));
  std::atomic<bool> busy{true};
  std::vector<std::thread> pollers;
  for (uint16_t reg : {uint16_t(0x0100), uint16_t(0x3107)})
    pollers.emplace_back([&, reg] {
      uint32_t v = 0;
      while (busy.load()) oper.ReadRegister16(reg, v, 10);
    });
  std::this_thread::sleep_for(milliseconds(200));
  std::atomic<int64_t> tookMs{-1};
  std::atomic<int> result{-1};
  auto worker = std::make_unique<CThread>();
  worker->m_dwExitTimeout = 5000;
  worker->Start([&](CThread*) {
    const auto start = steady_clock::now();
    result = oper.WriteRegister16(0x3107, 1, 10);
    tookMs = duration_cast<milliseconds>(steady_clock::now() - start).count();
  });
  const auto until = steady_clock::now() + seconds(4);
  while (tookMs.load() < 0 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  busy = false;
  for (auto& t : pollers) t.join();
  worker.reset();
  EXPECT_EQ(1, result.load());
  // Two requests ahead of it and its own, each about 65 ms on this line.
  EXPECT_GE(tookMs.load(), 0) << "the write did not get the line while the others kept it busy";
  EXPECT_LT(tookMs.load(), 600);
  drive.GetFaults().Clear();
}

// A drive frozen on a port opened afresh while a program's callers go on
// with their tries, one each (the scope's stop writes, the link check, a
// view's reads of its registers, one the drive does not have): every one is
// lost, fences with them. Once the drive answers again, the refused read
// leaves its shape owed (any read could have sent a refusal), and every
// other kind is still served on its first try: the lost fences keep no kind
// out.
TEST_F(LinkSimTest, AfterAFreezeEveryKindIsServedOnItsFirstTry) {
  drive.Registers().Define(0x2218, 16, 0x0218, false);
  drive.Registers().Define(0x0A05, 16, 0, false);
  struct Step {
    const char* what;
    std::function<int()> run;
  };
  uint32_t v = 0;
  int count = 0;
  uint8_t label[255];
  const Step stopWrite{"the scope's stop write", [&] { return oper.WriteRegister16(0x3114, 2, 1); }};
  const Step linkCheck{"the link check", [&] { return ReadDeviceBlock(count, &master, 1, label); }};
  const Step viewRead{"a view's read", [&] { return oper.ReadRegister16(0x2218, v, 1); }};
  const Step pairRead{"a 32-bit read", [&] { return oper.ReadRegister32(0x0922, v, 0, 1); }};
  const Step missing{"a read of a register the drive does not have", [&] { return oper.ReadRegister16(0x0016, v, 1); }};
  const Step deviceType{"the device type", [&] { return oper.ReadRegister16(0x0100, v, 1); }};
  const Step order{"the word order", [&] { return oper.ReadRegister16(0x0A05, v, 1); }};
  struct Case {
    const char* what;
    std::vector<const Step*> frozen;
  } cases[] = {
      {"writes, the link check, reads", {&stopWrite, &stopWrite, &stopWrite, &linkCheck, &missing, &viewRead, &viewRead,
                                         &linkCheck, &viewRead, &viewRead, &linkCheck}},
      {"reads of both lengths in turn", {&missing, &viewRead, &pairRead, &viewRead, &pairRead, &linkCheck, &deviceType,
                                         &viewRead, &pairRead, &linkCheck, &viewRead}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    master.GetAgent()->Close();
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
    drive.Freeze();
    for (const Step* s : c.frozen) EXPECT_EQ(0, s->run()) << s->what << " while frozen";
    drive.Resume();
    EXPECT_EQ(0, missing.run());
    for (const Step* s : {&viewRead, &order, &deviceType, &pairRead, &linkCheck, &stopWrite, &viewRead})
      EXPECT_EQ(1, s->run()) << s->what << " after the freeze";
  }
}

// A drive without device queries frozen while a status poll's read, a window's stop and release
// writes, and that window's status read kept trying: the lost fences took a
// read of each length, each of another register, so that every fence of the
// status read is in another's way but one, a read past the drive's last
// register, which it refuses once it answers again. Then the reads on the
// books are asked again (the drive has their registers), or, when it
// refuses those too, the books close once nothing has gone out or come in
// for their horizon: the status read gets through, the line is not left
// silent for good while its callers ask on.
TEST_F(LinkSimTest, AfterAFreezeARequestWhoseEveryFenceIsTakenStillGetsThrough) {
  uint32_t v = 0;
  const std::function<int()> status = [&] { return oper.ReadRegister16(0x2028, v, 1); };
  const std::function<int()> switchOff = [&] { return oper.WriteRegister16(0x2000, 0x41, 1); };
  const std::function<int()> release = [&] { return oper.WriteRegister16(0x1406, 0, 1); };
  struct Case {
    const char* what;
    bool pairsThere;  // the registers after the stop's and the release's (their lost fences' lengths)
    bool firstTry;    // served on its first try, else within the books' horizon
  } cases[] = {
      {"the drive refuses every fence on the books", false, false},
      {"the reads on the books answered", true, true},
  };
  drive.Registers().Define(0x2000, 16, 0, false);
  drive.Registers().Define(0x1406, 16, 0, false);
  // A drive that leaves device queries unanswered: the fences are reads.
  drive.SetFunctionHandler(
      0x45, [](const std::vector<uint8_t>&) { return std::optional<std::vector<uint8_t>>(); },
      [](const uint8_t*, size_t size) -> size_t { return size >= 8 ? 8 : 0; });
  int count = 0;
  uint8_t label[255];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pairsThere) {
      drive.Registers().Define(0x2001, 16, 0, false);
      drive.Registers().Define(0x1407, 16, 0, false);
    }
    master.GetAgent()->Close();
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
    ASSERT_EQ(1, status());
    for (int i = 0; i < 4 && !master.DeviceQueriesOff(); ++i) {
      ReadDeviceBlock(count, &master, 1, label);
      ASSERT_EQ(1, status());
    }
    ASSERT_TRUE(master.DeviceQueriesOff());
    drive.Freeze();
    for (const std::function<int()>* step : {&status, &status, &switchOff, &release, &release, &switchOff, &switchOff, &status, &release,
                             &switchOff, &status, &release, &switchOff})
      EXPECT_EQ(0, (*step)()) << "while frozen";
    drive.Resume();
    const auto resumed = steady_clock::now();
    if (c.firstTry) {
      EXPECT_EQ(1, status()) << "not on its first try";
      continue;
    }
    bool through = false;
    while (!through && steady_clock::now() - resumed < seconds(8)) {
      through = status() == 1;
      if (!through) std::this_thread::sleep_for(milliseconds(100));
    }
    EXPECT_TRUE(through) << "the line left silent";
    // The books' horizon (3 s), and room for a busy machine.
    EXPECT_LT(steady_clock::now() - resumed, milliseconds(5000));
  }
}

// A port opened while the drive was frozen, no device query answered on it
// yet: a query lost in a freeze, the drive answering the reads once it
// answers again, twice over, is no sign of a peer without the query (the
// try before the query failed too), and the query stays, to be answered.
// A peer that answers the tries around each query it leaves unanswered is
// one.
TEST_F(LinkSimTest, AQueryLostInAFreezeIsNoSignOfAPeerWithoutIt) {
  struct Case {
    const char* what;
    bool frozen;  // in each round, until the query is over; else a peer without it
    bool off;
  } cases[] = {
      {"a drive frozen in each round", true, false},
      {"a peer that does not answer the query", false, true},
  };
  uint32_t v = 0;
  int count = 0;
  uint8_t label[255];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.SetDeviceQuery(c.frozen);
    master.GetAgent()->Close();
    if (c.frozen) drive.Freeze();
    ASSERT_EQ(1, OpenComPort(port, &master, 57600, 0, 2));
    for (int round = 0; round < 2; ++round) {
      if (c.frozen) drive.Freeze();
      EXPECT_EQ(c.frozen ? 0 : 1, oper.ReadRegister32(0x0922, v, 0, 1));
      EXPECT_EQ(0, ReadDeviceBlock(count, &master, 1, label));
      drive.Resume();
      EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
    }
    EXPECT_EQ(c.off, master.DeviceQueriesOff());
    if (c.frozen) EXPECT_EQ(1, ReadDeviceBlock(count, &master, 1, label)) << "the query is asked, and answered";
  }
  drive.SetDeviceQuery(true);
}

// A pseudo-terminal carries bytes without line time, which the link learns
// from a reply there before its request could have been heard. A busy
// machine can hold the port's first reply up past line time, and when
// nothing answered since tells (a device query left unanswered, a write
// refused), the next equal reply, there at once, looks like a repeat of the
// first: the read is asked again, and both copies are answered at once.
// Those are the copies' own answers, not a sign that one still owes its
// reply: the read after them needs no fence, and is answered on its one try
// by a peer whose every fence fails (no device query, no register beside
// the read's or the device type's). At 9,600 baud, where a reply's line time
// is long beside a busy machine's delays, so that they do not blur it.
TEST_F(LinkSimTest, EqualRepliesAtOnceOnAPortWhoseFirstReplyWasHeldUpAnswerTheirOwnCopies) {
  uint32_t v = 0;
  int count = 0;
  uint8_t label[255];
  const std::function<int()> status = [&] { return oper.ReadRegister16(0x2028, v, 1); };
  const struct {
    const char* what;
    std::function<int()> between;
  } cases[] = {
      {"a device query left unanswered", [&] { return ReadDeviceBlock(count, &master, 1, label); }},
      {"a write the drive refuses", [&] { return oper.WriteRegister16(0x0016, 1, 1); }},
  };
  drive.SetFunctionHandler(
      0x45, [](const std::vector<uint8_t>&) { return std::optional<std::vector<uint8_t>>(); },
      [](const uint8_t*, size_t size) -> size_t { return size >= 8 ? 8 : 0; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    master.GetAgent()->Close();
    ASSERT_EQ(1, OpenComPort(port, &master, 9600, 0, 2));
    drive.GetFaults().SetReplyDelay(milliseconds(20), 1);
    ASSERT_EQ(1, status());
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(0, c.between());
      EXPECT_EQ(1, status()) << "not answered on its one try in round " << round;
    }
  }
  drive.ClearFunctionHandler(0x45);
}

// A drive that stops answering on a port where no device query has been
// answered yet (opened afresh, or on a clean line that never needed one):
// its callers' tries, each needing a fence (the read before it of the same
// length still owed), go out a reply time apart, with no quiet gap for a
// plain slave still reading a query, so a watch's few tries find it silent
// within their reply times. Once it answers, the first try is answered.
TEST_F(LinkSimTest, AFreezeOnAPortWithoutAnAnsweredQueryKeepsItsTriesAReplyTimeApart) {
  uint32_t v = 0;
  const struct {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"frozen as the port opens", [&] { drive.Freeze(); }},
      {"frozen after answered reads", [&] {
         ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
         ASSERT_EQ(1, oper.ReadRegister16(0x3107, v, 1));
         drive.Freeze();
       }},
  };
  const uint16_t regs[] = {0x0100, 0x3107};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t from = OpenedAfresh(master, port, drive, c.before);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(0, oper.ReadRegister16(regs[i % 2], v, 1));
    drive.Resume();
    EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1)) << "not answered on the first try after the freeze";
    const auto log = drive.RequestLog();
    ASSERT_GE(log.size(), from + 6);
    // A try's reply time with room for a loaded machine; a quiet gap after
    // a query adds 600 ms to it.
    const auto most = milliseconds(CModbusRTU2::kReplyTimeoutMs + 300);
    for (size_t i = from + 1; i < log.size(); ++i)
      EXPECT_LT(log[i].time - log[i - 1].time, most)
          << "the line kept quiet for " << duration_cast<milliseconds>(log[i].time - log[i - 1].time).count()
          << " ms before request " << i - from;
    EXPECT_FALSE(master.DeviceQueriesOff());
  }
}

// A caller waiting to hear that its request has left (a stop over a lost
// link) is told once, as soon as that request of its own has been written
// whole: on a frozen drive long before its reply time runs out. Not by what
// the link asks first on its behalf (a fence, the read that learns whether
// the port echoes), nor by an emergency stop's try that the caller's thread
// makes for it while holding the line; and not at all when the request did
// not leave (a fence first went unanswered, the adapter is gone).
TEST_F(LinkSimTest, ANoticeHearsOnlyTheCallersOwnRequestLeave) {
  uint32_t v = 0;
  const auto write = [&] { return oper.WriteRegister16(0x3107, 2, 1); };
  const auto read = [&] { return oper.ReadRegister16(0x0100, v, 1); };
  const auto otherRead = [&] { return oper.ReadRegister16(0x3107, v, 1); };
  struct Case {
    const char* what;
    std::function<void()> before;  // on the port opened afresh
    std::function<int()> call;     // under the notice
    uint8_t function;              // the caller's own request
    uint16_t reg;
    bool told;        // it left, and was heard
    bool askedFirst;  // the link sent something else before it
    bool answered;
  };
  const Case cases[] = {
      {"a read the drive answers, and one more", [] {}, [&] { return read() && read(); }, 0x03, 0x0100, true, false,
       true},
      {"a write to a frozen drive", [&] {
         ASSERT_EQ(1, write());  // the port's echo learned
         drive.Freeze();
       }, write, 0x06, 0x3107, true, false, false},
      {"the echo read first, the drive frozen", [&] { drive.Freeze(); }, write, 0x06, 0x3107, true, true, false},
      {"a fence first, the drive answering", [&] {
         drive.Freeze();
         EXPECT_EQ(0, read());  // its reply owed, a read of the same length needs a fence
         drive.Resume();
       }, otherRead, 0x03, 0x3107, true, true, true},
      {"a fence first, the drive frozen", [&] {
         drive.Freeze();
         EXPECT_EQ(0, read());
       }, otherRead, 0x03, 0x3107, false, true, false},
      {"an emergency stop's try made by the holder", [&] {
         ASSERT_EQ(1, write());
         drive.Freeze();
       }, [&] {
         // The stop clicked while this thread holds the line: its first
         // try goes out from here, before this thread's own request.
         std::lock_guard<CDriveAccessLock> holding(oper.Lock());
         CDriveAccessLock::Turn turn(oper.Lock());
         estop::HandFirstTry(turn, &oper, 1);
         std::thread stop([&] {
           const CDriveAccessLock::First mine(&turn);
           std::lock_guard<CDriveAccessLock> taken(oper.Lock());
         });
         const int ok = oper.WriteRegister16(0x3008, 0, 1);
         stop.join();
         return ok;
       }, 0x06, 0x3008, true, true, false},
      {"the adapter gone", [&] { drive.Unplug(); }, write, 0x06, 0x3107, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t from = OpenedAfresh(master, port, drive, c.before);
    int told = 0;
    steady_clock::time_point heard;
    int ok = 0;
    {
      RequestSentNotice notice([&] {
        ++told;
        heard = steady_clock::now();
      });
      ok = c.call();
    }
    const auto ended = steady_clock::now();
    drive.Resume();
    EXPECT_EQ(ok != 0, c.answered);
    EXPECT_EQ(told, c.told ? 1 : 0);
    const auto log = drive.RequestLog();
    // The caller's own is of one register; a read fence may ask for more of
    // the same.
    size_t own = from;
    while (own < log.size() && !(log[own].function == c.function && log[own].address == c.reg && log[own].count == 1))
      ++own;
    EXPECT_EQ(own < log.size(), c.told) << "the request left (or not) unlike what was heard";
    EXPECT_EQ(own > from && log.size() > from, c.askedFirst);
    if (!told || own >= log.size()) continue;
    // What the link sent first had reached the drive before the notice;
    // the caller's own reached it right after.
    for (size_t i = from; i < own; ++i) EXPECT_LT(log[i].time, heard) << "heard before request " << i - from;
    EXPECT_LT(duration_cast<milliseconds>(log[own].time - heard).count(), 100) << "heard long before it left";
    if (!c.answered) {
      EXPECT_GE(duration_cast<milliseconds>(ended - heard).count(), 150) << "heard only at the reply time-out";
    }
  }
}

// The stop clicked while the holder readies its request, past its look for
// a stop between tries: the stop's frame still reaches the drive first, and
// the holder's request goes out once, after it, with no try lost.
TEST_F(LinkSimTest, AStopClickedWhileARequestIsReadiedGoesBeforeIt) {
  ASSERT_EQ(1, oper.WriteRegister16(0x3107, 2, 1));  // the port's echo learned
  const size_t from = drive.RequestLog().size();
  std::unique_ptr<CDriveAccessLock::Turn> turn;
  std::thread stop;
  std::atomic<bool> stopWentThrough{false};
  int readied = 0;
  const int ok = oper.WithTries(1, [&](CModbusRTU2* m, uint8_t a) {
    if (readied++ == 0) {
      turn = std::make_unique<CDriveAccessLock::Turn>(oper.Lock());  // the click
      estop::HandFirstTry(*turn, &oper, 1);
      stop = std::thread([&] {
        const CDriveAccessLock::First mine(turn.get());
        std::lock_guard<CDriveAccessLock> taken(oper.Lock());
        stopWentThrough = oper.Lock().FirstTryWentThrough();
      });
    }
    return WriteSingleRegister(m, a, 0x3107, 3);
  });
  stop.join();
  turn.reset();
  EXPECT_EQ(1, ok) << "its one try was spent on stepping aside";
  EXPECT_TRUE(stopWentThrough);
  std::vector<uint16_t> written;
  const auto log = drive.RequestLog();
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].function == 0x06) written.push_back(log[i].address);
  EXPECT_EQ((std::vector<uint16_t>{estop::kRegister, 0x3107}), written);
}

// A request either was handed to the port before the click (the exchange on
// the line, the stop right behind it) or it finds the stop waiting and goes
// after it, whatever part of the try it is: the caller's own request held
// between its last look and its write while the click comes (the click then
// waits for that write), a fence or the read that learns the port's echo,
// due when the stop is clicked. So do the requests sent with tries of their
// own: the scope stream's stop (the drive streaming meanwhile) and the
// connect's link check. The caller's one try is not spent.
TEST_F(LinkSimTest, ARequestIsEitherOnTheLineAtTheClickOrGoesAfterTheStop) {
  struct Case {
    const char* what;
    std::function<void()> before;  // on the port opened afresh
    bool heldAtWrite;  // clicked from another thread while the caller's request is held before its write
    uint8_t function;  // the caller's request
    uint16_t reg;
    // Sends the caller's request, clicking (unless held) once it is due;
    // none: one try of the drive access's.
    std::function<int(const std::function<void()>& click)> send;
  };
  uint32_t v = 0;
  Counter sink;
  const auto streaming = [&] {
    drive.SetStreamPeriod(milliseconds(5));
    ASSERT_EQ(1, oper.WriteRegister16(0x310A, 11, 3));
    master.SetStreamReceiver(&sink);
    ASSERT_EQ(1, oper.WriteRegister16(0x3114, 1, 3));
    const int from = sink.frames.load();
    const auto until = steady_clock::now() + seconds(10);
    while (sink.frames.load() < from + 3 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
    ASSERT_TRUE(drive.IsStreaming());
  };
  // The holder has the line, its request not yet sent, when the stop is
  // clicked.
  const auto dueAtTheClick = [&](const std::function<int()>& request) {
    return [&oper = oper, request](const std::function<void()>& click) {
      std::lock_guard<CDriveAccessLock> holding(oper.Lock());
      click();
      return request();
    };
  };
  const auto streamStop = [&] { return oper.StopScopeStream(); };
  const auto linkCheck = [&] {
    int count = 0;
    uint8_t label[255];
    return oper.LinkCheck(count, label);
  };
  const Case cases[] = {
      {"the caller's read held past its look", [&] { ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 1)); }, true, 0x03,
       0x0100, {}},
      {"a fence due", [&] {
         ASSERT_EQ(1, oper.WriteRegister16(0x3107, 2, 1));  // the port's echo learned
         drive.Freeze();
         EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));  // its reply owed: a read of that length needs a fence
         drive.Resume();
       }, false, 0x03, 0x3107, {}},
      {"the echo read due", [] {}, false, 0x06, 0x3107, {}},
      {"the stream's stop due", streaming, false, 0x06, 0x3114, dueAtTheClick(streamStop)},
      {"the stream's stop held past its look", streaming, true, 0x06, 0x3114,
       [&](const std::function<void()>&) { return streamStop(); }},
      {"the link check due", [] {}, false, 0x45, 0x0010, dueAtTheClick(linkCheck)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t from = OpenedAfresh(master, port, drive, c.before);
    std::unique_ptr<CDriveAccessLock::Turn> turn;
    std::atomic<bool> stopWentThrough{false}, held{false};
    steady_clock::time_point queued{}, released{};
    std::thread stop;
    // The click, and the stop's worker taking its turn: it writes the stop
    // itself unless the thread that let the line go made its first try (a
    // holder that let go before the try was handed to it did not).
    const auto click = [&] {
      turn = std::make_unique<CDriveAccessLock::Turn>(oper.Lock());
      queued = steady_clock::now();
      estop::HandFirstTry(*turn, &oper, 1);
      stop = std::thread([&] {
        const CDriveAccessLock::First mine(turn.get());
        std::lock_guard<CDriveAccessLock> taken(oper.Lock());
        stopWentThrough = oper.Lock().FirstTryWentThrough();
        EXPECT_EQ(estop::Failure::kNone, estop::WriteSerial(&oper, 1));
      });
    };
    std::thread clicker;
    if (c.heldAtWrite)
      clicker = std::thread([&] {
        while (!held) std::this_thread::sleep_for(microseconds(200));
        click();
      });
    const CModbusRTU2::BeforeWrite hold([&](const std::vector<uint8_t>& request) {
      if (!c.heldAtWrite || held || request[1] != c.function || request[3] != (c.reg & 0xFF)) return;
      held = true;
      std::this_thread::sleep_for(milliseconds(100));  // preempted here
      released = steady_clock::now();
    });
    int readied = 0;
    const int ok = c.send ? c.send(click) : oper.WithTries(1, [&](CModbusRTU2* m, uint8_t a) {
      if (readied++ == 0 && !c.heldAtWrite) click();
      uint16_t word = 0;
      return c.function == 0x06 ? WriteSingleRegister(m, a, c.reg, 3) : ReadHoldingRegister(c.reg, m, a, word);
    });
    if (clicker.joinable()) clicker.join();
    if (stop.joinable()) stop.join();
    turn.reset();
    master.SetStreamReceiver(nullptr);
    EXPECT_EQ(1, ok) << "its one try was spent on stepping aside";
    EXPECT_FALSE(drive.IsStreaming());
    if (c.heldAtWrite) {
      EXPECT_FALSE(queued < released) << "the click was put in line "
                                      << duration_cast<microseconds>(released - queued).count()
                                      << " us before a request past its look went out";
    } else {
      EXPECT_TRUE(stopWentThrough) << "the stop's first try was not made by the thread that let the line go";
    }
    // The drive's log from the click: the stop's requests (its write, on a
    // fresh port the read that learns the echo first), the caller's, and
    // what the link asked on its behalf.
    std::vector<std::string> seen;
    const auto log = drive.RequestLog();
    for (size_t i = from; i < log.size(); ++i) {
      const std::string what = log[i].address == estop::kRegister                                   ? "stop"
                               : log[i].function == c.function && log[i].address == c.reg ? "caller"
                                                                                                     : "asked first";
      if (seen.empty() || seen.back() != what || what != "stop") seen.push_back(what);
    }
    if (c.heldAtWrite) {
      EXPECT_EQ((std::vector<std::string>{"caller", "stop"}), seen) << "the request on the line, the stop right behind";
    } else {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ("stop", seen.front()) << "a request went out after the click, ahead of the stop";
      EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "caller"));
    }
  }
}

// A requester kept from reading past the frame gap (held between its look
// and its write, as a thread the machine does not run for a while) while
// the drive streams on a paced line: the stream frame it had begun to read
// comes whole meanwhile and waits at the port. That is no pause on the
// line: the frame reaches the receiver whole, the frames behind it too, and
// the request's reply is not taken for the rest of a frame.
TEST_F(LinkSimTest, ARequesterKeptFromReadingPastTheFrameGapLosesNothingThatCameMeanwhile) {
  struct Case {
    const char* what;
    uint8_t function;  // the held request
    uint16_t reg;
    std::function<int()> send;
  };
  uint32_t v = 0;
  const Case cases[] = {
      {"a read", 0x03, 0x0100, [&] { return oper.ReadRegister16(0x0100, v, 1); }},
      {"the stream's stop", 0x06, 0x3114, [&] { return oper.StopScopeStream(); }},
  };
  drive.SetLinePacing(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedAfresh(master, port, drive, [] {});
    Counter sink;
    const uint64_t sentBefore = drive.StreamFramesSent();
    // A frame of 26 ms of line time every 40 ms.
    drive.SetStreamPeriod(milliseconds(40));
    ASSERT_EQ(1, oper.WriteRegister16(0x310A, 11, 3));
    master.SetStreamReceiver(&sink);
    ASSERT_EQ(1, oper.WriteRegister16(0x3114, 1, 3));
    const auto until = steady_clock::now() + seconds(10);
    while (sink.frames.load() < 2 && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
    ASSERT_TRUE(drive.IsStreaming());
    const size_t from = drive.RequestLog().size();
    int64_t heldMs = 0;
    size_t headBytes = 0;
    const CModbusRTU2::BeforeWrite hold([&](const std::vector<uint8_t>& request) {
      if (heldMs || request[1] != c.function || request[3] != (c.reg & 0xFF)) return;
      // Its last look has just read the beginning of a stream frame.
      CCommunicationAgent* agent = master.GetAgent();
      const auto bound = steady_clock::now() + seconds(2);
      while (agent->BufferedBytes() == 0 && steady_clock::now() < bound) agent->ReadForRequest(1);
      headBytes = agent->BufferedBytes();
      const auto heldAt = steady_clock::now();
      std::this_thread::sleep_for(milliseconds(120));  // not run here: two frame gaps and more
      heldMs = duration_cast<milliseconds>(steady_clock::now() - heldAt).count();
    });
    EXPECT_EQ(1, c.send()) << "its one try was lost";
    ASSERT_GT(headBytes, 0u) << "no frame was begun at the hold";
    ASSERT_GE(heldMs, 100);
    if (c.function != 0x06) EXPECT_EQ(1, oper.StopScopeStream());
    EXPECT_FALSE(drive.IsStreaming());
    std::this_thread::sleep_for(milliseconds(60));  // anything still on the line
    master.SetStreamReceiver(nullptr);
    EXPECT_EQ(drive.StreamFramesSent() - sentBefore, static_cast<uint64_t>(sink.frames.load()))
        << "stream frames lost (" << headBytes << " bytes of one read before the hold)";
    int stopWrites = 0;
    const auto log = drive.RequestLog();
    for (size_t i = from; i < log.size(); ++i) stopWrites += log[i].function == 0x06 && log[i].address == 0x3114;
    EXPECT_EQ(1, stopWrites) << "the stream's stop was written again: its reply was lost";
  }
}

// A requester the machine does not run for longer than the reply time right
// after its request has left (held in the notice of its leaving, on its own
// thread): nothing reads the port for it meanwhile, and the reply that came
// waits there. That reply is the try's answer, not a try unanswered whose
// reply then turns up late; a drive that sent nothing still fails the try.
TEST_F(LinkSimTest, AReplyThatCameWhileTheRequesterWasNotRunIsItsAnswer) {
  struct Case {
    const char* what;
    bool frozen;
    bool read;  // the call reads 0x0100 into its value
    std::function<int(uint32_t& value)> call;
  };
  const Case cases[] = {
      {"a write with one try (a JOG release's)", false, false,
       [&](uint32_t&) { return oper.WriteRegister16(0x3107, 0, 1); }},
      {"a read with one try", false, true, [&](uint32_t& v) { return oper.ReadRegister16(0x0100, v, 1); }},
      {"a write to a frozen drive", true, false, [&](uint32_t&) { return oper.WriteRegister16(0x3107, 0, 1); }},
  };
  drive.SetLinePacing(true);
  drive.Registers().Set16(0x0100, 1305);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedAfresh(master, port, drive, [&] {
      uint32_t v = 0;
      ASSERT_EQ(1, oper.WriteRegister16(0x3107, 1, 1));  // the port's echo learned
      ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
    });
    if (c.frozen) drive.Freeze();
    uint32_t value = 0;
    int held = 0;
    int ok = 0;
    {
      RequestSentNotice notice([&] {
        ++held;
        std::this_thread::sleep_for(milliseconds(300));  // past the 200 ms reply time
      });
      ok = c.call(value);
    }
    drive.Resume();
    EXPECT_EQ(1, held);
    if (c.frozen) {
      EXPECT_EQ(0, ok) << "a try with no reply was taken as answered";
      continue;
    }
    EXPECT_EQ(1, ok) << "the reply waiting at the port was not taken: the try failed on a live drive";
    if (c.read) {
      EXPECT_EQ(1305u, value);
    }
    // The line is not taken for one whose replies come late.
    uint32_t v = 0;
    EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
    EXPECT_EQ(1305u, v);
    EXPECT_FALSE(master.Doubtful()) << "the try's own reply was booked as a late one";
    EXPECT_EQ(0u, master.OwedReplies());
  }
}
