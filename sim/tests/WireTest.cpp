// The simulated drive on its pty, driven with raw frames: the vendor
// functions, the keyed blocks, exception forms and every fault knob, checked
// byte for byte on the wire.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <termios.h>
#include <thread>

#include "DriveSim.h"
#include "WireHelpers.h"

using namespace std::chrono_literals;
using simtest::Bytes;
using simtest::WithCrc;

namespace {

class WireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = drive_.Start();
    port_ = std::make_unique<simtest::Port>(path_);
    ASSERT_TRUE(port_->ok());
  }
  sim::DriveSim drive_;
  std::string path_;
  std::unique_ptr<simtest::Port> port_;
};

// The example frames of the protocol notes, request and reply byte for byte.
TEST_F(WireTest, AnswersTheReferenceFrames) {
  auto& r = drive_.Registers();
  r.Set32(0x303F, 0x10000E11);
  r.Define(0x300E, 32, 0, true);
  r.Define(0x050C, 32);
  struct Case {
    const char* what;
    std::vector<uint8_t> request, reply;
  };
  const Case cases[] = {
      {"read device type", Bytes({1, 3, 1, 0, 0, 1, 0x85, 0xF6}), Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE})},
      {"read fault code", Bytes({1, 3, 0x30, 0x3F, 0, 2, 0xFB, 7}), Bytes({1, 3, 4, 0x10, 0, 0x0E, 0x11, 0x3A, 0x9F})},
      {"stop stream", Bytes({1, 6, 0x31, 0x14, 0, 2, 0x46, 0xF3}), Bytes({1, 6, 0x31, 0x14, 0, 2, 0x46, 0xF3})},
      {"write32", Bytes({1, 0x10, 0x30, 0x0E, 0, 2, 4, 0xFF, 0xFF, 0xFF, 0x9C, 0x67, 0x9F}),
       Bytes({1, 0x10, 0x30, 0x0E, 0, 2, 0x2F, 0x0B})},
      {"table block", Bytes({1, 0x10, 0xFF, 0xE0, 0, 2, 4, 0x34, 0x12, 0x78, 0x56, 0xB4, 0x18}),
       Bytes({1, 0x10, 0xFF, 0xE0, 0, 2, 0x70, 0x2A})},
      {"unknown register", simtest::Read03(1, 0x7777, 1), Bytes({1, 0x83, 2, 0xC0, 0xF1})},
      {"unknown register, one write", simtest::Write06(1, 0x7777, 1), WithCrc(Bytes({1, 0x86, 2}))},
      {"unknown register, multiple write", simtest::Write10(1, 0x7777, Bytes({0, 1})), WithCrc(Bytes({1, 0x90, 2, 0, 0, 0}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ModbusCrcHolds(c.request));
    EXPECT_EQ(port_->Ask(c.request, c.reply.size()), c.reply);
    EXPECT_TRUE(port_->Drain(20).empty());
  }
  EXPECT_EQ(r.Get32(0x300E), 0xFFFFFF9Cu);
  EXPECT_EQ(r.BlockWords(0xFFE0), (std::vector<uint16_t>{0x1234, 0x5678}));

  // Table blocks come back LOW byte first, as they went in.
  r.SetBlockWords(0xFFE3, {0x0102, 0xFFFE});
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0xFFE3, 2), 10), WithCrc(Bytes({1, 3, 4, 0x02, 0x01, 0xFE, 0xFF})));
}

TEST_F(WireTest, DataWindowAndFaultRecordsAreStoredUnchanged) {
  const auto mac = Bytes({0x01, 0x10, 0xFF, 0xC0, 0x00, 0x04, 0x08, 0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88, 0x5E, 0xA1});
  EXPECT_EQ(port_->Ask(mac, 8), WithCrc(Bytes({1, 0x10, 0xFF, 0xC0, 0, 4})));
  EXPECT_EQ(drive_.Registers().Block(0xFFC0), Bytes({0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88}));
  EXPECT_EQ(port_->Ask(Bytes({1, 3, 0xFF, 0xC0, 0, 4, 0x74, 0x21}), 13),
            WithCrc(Bytes({1, 3, 8, 0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88})));

  // Fault record 0: 22 words LOW byte first; code 0x0E11 in word 1.
  std::vector<uint16_t> rec(22, 0);
  rec[1] = 0x0E11;
  rec[3] = 0x0001;
  drive_.Registers().SetBlockWords(0xFF01, rec);
  const auto reply = port_->Ask(Bytes({1, 3, 0xFF, 0x01, 0, 0x16, 0xA5, 0xD0}), 49);
  ASSERT_EQ(reply.size(), 49u);
  EXPECT_EQ(reply[2], 44);
  EXPECT_EQ(reply[5], 0x11);
  EXPECT_EQ(reply[6], 0x0E);
  EXPECT_EQ(reply[9], 0x01);
  EXPECT_TRUE(ModbusCrcHolds(reply));
}

TEST_F(WireTest, DeviceQueryReturnsTheLabel) {
  std::vector<uint8_t> label(32);
  for (size_t i = 0; i < label.size(); ++i) label[i] = static_cast<uint8_t>(0xA0 + i);
  drive_.SetLabel(label);
  auto expect = Bytes({1, 0x45, 0x20});
  expect.insert(expect.end(), label.begin(), label.end());
  EXPECT_EQ(port_->Ask(Bytes({1, 0x45, 0, 0x10, 0, 0x10, 0xCC, 0x0C}), 37), WithCrc(expect));
  // Servo status from the same query's address space; an address it lacks is exception 2.
  EXPECT_EQ(port_->Ask(WithCrc(Bytes({1, 0x45, 0, 4, 0, 1})), 7), Bytes({1, 0x45, 2, 3, 0, 0xAD, 0xFC}));
  EXPECT_EQ(port_->Ask(WithCrc(Bytes({1, 0x45, 0, 9, 0, 1})), 5), WithCrc(Bytes({1, 0xC5, 2})));
}

TEST_F(WireTest, BlockReadServesTheSelectedPage) {
  std::vector<uint8_t> page0(64 * 128), page1(64 * 128);
  for (size_t i = 0; i < page0.size(); ++i) {
    page0[i] = static_cast<uint8_t>(i / 128);
    page1[i] = static_cast<uint8_t>(0x80 | (i / 128));
  }
  drive_.SetSamplePage(0, page0);
  drive_.SetSamplePage(1, page1);

  auto check = [&](uint16_t index, uint8_t fill) {
    SCOPED_TRACE(index);
    const auto f = port_->Ask(simtest::BlockRead(1, index), 137);
    ASSERT_EQ(f.size(), 137u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 6), Bytes({1, 0x7B, 0xAA, 0x0F, 0x55, 0xF0}));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 7, f.begin() + 135), std::vector<uint8_t>(128, fill));
    uint16_t sum = 0;
    for (size_t i = 0; i < 135; ++i) sum = static_cast<uint16_t>(sum + f[i]);
    EXPECT_EQ(f[135] | (f[136] << 8), sum);
  };
  EXPECT_EQ(port_->Ask(simtest::BlockRead(1, 1), 137), port_->Ask(Bytes({1, 0x7B, 0xAD, 1, 0, 0x40, 0x95, 0x5C}), 137));
  check(0, 0);
  check(63, 63);
  ASSERT_EQ(port_->Ask(simtest::Write06(1, 0x3107, 1), 8).size(), 8u);
  check(5, 0x85);
  check(64, 0);  // past the page: zeros
}

// Frames arrive unasked between 0x3114 := 1 (mode 11) and 0x3114 := 2, numbered mod 256.
TEST_F(WireTest, StreamRunsBetweenStartAndStop) {
  drive_.SetStreamPeriod(5ms);
  drive_.SetStreamSequence(254);
  std::vector<uint8_t> seen;
  drive_.SetStreamGenerator([&](uint8_t seq, uint8_t* data) { data[0] = seq; data[127] = 0x5A; });

  ASSERT_EQ(port_->Ask(simtest::Write06(1, 0x310A, 11), 8).size(), 8u);
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x3114, 1), 8), simtest::Write06(1, 0x3114, 1)) << "the echo comes first";
  for (int i = 0; i < 4; ++i) {
    const auto f = port_->Read(137, 300);
    ASSERT_EQ(f.size(), 137u);
    EXPECT_EQ(f[1], 0x7B);
    EXPECT_EQ(f[7], f[6]);
    EXPECT_EQ(f[134], 0x5A);
    seen.push_back(f[6]);
  }
  EXPECT_EQ(seen, Bytes({254, 255, 0, 1}));

  // Stop: the echo may come behind frames already on the line, then nothing more.
  port_->Send(simtest::Write06(1, 0x3114, 2));
  auto tail = port_->Drain(150);
  ASSERT_GE(tail.size(), 8u);
  EXPECT_EQ(tail.size() % 137, 8u);
  EXPECT_EQ(std::vector<uint8_t>(tail.end() - 8, tail.end()), simtest::Write06(1, 0x3114, 2));
  EXPECT_FALSE(drive_.IsStreaming());
  EXPECT_TRUE(port_->Drain(60).empty());

  // A refused start does not stream, even with the mode set.
  const int refuse = drive_.Registers().OnWrite(0x3114, [](sim::RegisterMap&, sim::RegisterAccess& a) -> uint8_t {
    return a.value == 1 ? sim::kExDeviceFailure : 0;
  });
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x3114, 1), 5), WithCrc(Bytes({1, 0x86, 4})));
  EXPECT_TRUE(port_->Drain(60).empty());
  drive_.Registers().RemoveHook(refuse);

  // Any other sampling mode does not stream.
  port_->Ask(simtest::Write06(1, 0x310A, 10), 8);
  port_->Ask(simtest::Write06(1, 0x3114, 1), 8);
  EXPECT_TRUE(port_->Drain(60).empty());
}

TEST_F(WireTest, StreamFaultsBreakSumAndSequence) {
  drive_.SetStreamPeriod(5ms);
  drive_.SetStreamSequence(10);
  drive_.GetFaults().StreamBadSum(1);
  drive_.GetFaults().StreamSkip(3);
  drive_.Registers().Set16(0x310A, 11);
  port_->Ask(simtest::Write06(1, 0x3114, 1), 8);
  const auto a = port_->Read(137, 300), b = port_->Read(137, 300);
  drive_.StopStream();
  ASSERT_EQ(a.size(), 137u);
  ASSERT_EQ(b.size(), 137u);
  auto sumOk = [](const std::vector<uint8_t>& f) {
    uint16_t s = 0;
    for (size_t i = 0; i < 135; ++i) s = static_cast<uint16_t>(s + f[i]);
    return (f[135] | (f[136] << 8)) == s;
  };
  EXPECT_EQ(a[6], 13);
  EXPECT_FALSE(sumOk(a));
  EXPECT_EQ(b[6], 14);
  EXPECT_TRUE(sumOk(b));
}

TEST_F(WireTest, DerivesTheStreamPeriodFromTheScopeRegisters) {
  // 8 samples x 20 x (1 / 4000 Hz) = 40 ms a frame.
  auto& r = drive_.Registers();
  r.Set16(0x3109, 4000);
  r.Set16(0x310B, 20);
  r.Set16(0x310A, 11);
  port_->Ask(simtest::Write06(1, 0x3114, 1), 8);
  const auto got = port_->Read(137 * 100, 420);
  drive_.StopStream();
  EXPECT_GE(got.size() / 137, 8u);
  EXPECT_LE(got.size() / 137, 11u);
}

TEST_F(WireTest, ExceptionKnobAnswersInEachFunctionsForm) {
  auto& f = drive_.GetFaults();
  f.SetException(0x3114, 4, 2, 0x06, uint16_t{2});  // refuse the stop twice
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x3114, 1), 8), simtest::Write06(1, 0x3114, 1)) << "other values pass";
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x3114, 2), 5), WithCrc(Bytes({1, 0x86, 4})));
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x3114, 2), 5), WithCrc(Bytes({1, 0x86, 4})));
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x3114, 2), 8), simtest::Write06(1, 0x3114, 2));

  f.SetException(0x3119, 3);
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0x3118, 3), 5), WithCrc(Bytes({1, 0x83, 3})));
  // The refused multiple write is the 8-byte 0x90 frame.
  EXPECT_EQ(port_->Ask(simtest::Write10(1, 0x3119, Bytes({0, 0, 0, 5})), 8), WithCrc(Bytes({1, 0x90, 3, 0, 0, 0})));
  EXPECT_TRUE(port_->Drain(20).empty());
  EXPECT_EQ(drive_.Registers().Get32(0x3119), 0u);
  f.SetException(0x0010, 1, 1, 0x45);
  EXPECT_EQ(port_->Ask(WithCrc(Bytes({1, 0x45, 0, 0x10, 0, 0x10})), 5), WithCrc(Bytes({1, 0xC5, 1})));
  f.Clear();
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0x3118, 3), 11).size(), 11u);
}

TEST_F(WireTest, WriteHookRefusalReachesTheWire) {
  // As a drive refuses a reset while enabled.
  drive_.Registers().OnWrite(0x2004, [](sim::RegisterMap& m, sim::RegisterAccess&) -> uint8_t {
    return ((m.Get16(0x2028) >> 12) & 3) == 2 ? sim::kExDeviceFailure : 0;
  });
  drive_.Registers().Set16(0x2028, 0x2000);
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x2004, 1), 5), WithCrc(Bytes({1, 0x86, 4})));
  EXPECT_EQ(port_->Ask(simtest::Write10(1, 0x2003, Bytes({0, 1, 0, 1})), 8), Bytes({1, 0x90, 4, 0, 0, 0, 0xC0, 0xE7}));
  EXPECT_EQ(drive_.Registers().Get16(0x2003), 0);
  drive_.Registers().Set16(0x2028, 0x1000);
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x2004, 1), 8), simtest::Write06(1, 0x2004, 1));
}

TEST_F(WireTest, BlockReplyFaults) {
  struct Case {
    sim::BlockFault kind;
    size_t length;
  };
  auto sumOf = [](const std::vector<uint8_t>& f) {
    uint16_t s = 0;
    for (size_t i = 0; i < 135; ++i) s = static_cast<uint16_t>(s + f[i]);
    return s;
  };
  for (const Case c : {Case{sim::BlockFault::Short, 8}, Case{sim::BlockFault::ErrorWord, 10},
                       Case{sim::BlockFault::BadSum, 137}, Case{sim::BlockFault::BadHeader, 137}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    drive_.GetFaults().SetBlockFault(c.kind, 1, 0x1234);
    const auto f = port_->Ask(simtest::BlockRead(1, 0), c.length);
    ASSERT_EQ(f.size(), c.length);
    EXPECT_TRUE(port_->Drain(20).empty());
    switch (c.kind) {
      case sim::BlockFault::ErrorWord:
        EXPECT_EQ(f[1], 0xFB);
        EXPECT_EQ(f[6], 0x12);
        EXPECT_EQ(f[7], 0x34);
        break;
      case sim::BlockFault::BadSum:
        EXPECT_NE(f[135] | (f[136] << 8), sumOf(f));
        break;
      case sim::BlockFault::BadHeader:
        EXPECT_EQ(f[135] | (f[136] << 8), sumOf(f)) << "only the header is wrong";
        EXPECT_NE(std::vector<uint8_t>(f.begin() + 2, f.begin() + 6), Bytes({0xAA, 0x0F, 0x55, 0xF0}));
        break;
      default:
        break;
    }
    EXPECT_EQ(port_->Ask(simtest::BlockRead(1, 0), 137).size(), 137u) << "the fault is used up";
  }
}

TEST_F(WireTest, ReplyFaultsOnTheWire) {
  auto& f = drive_.GetFaults();
  const auto req = simtest::Read03(1, 0x0100, 1);
  const auto good = Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE});

  f.CorruptCrc(1);
  auto bad = port_->Ask(req, 7);
  ASSERT_EQ(bad.size(), 7u);
  EXPECT_FALSE(ModbusCrcHolds(bad));
  EXPECT_EQ(std::vector<uint8_t>(bad.begin(), bad.end() - 1), std::vector<uint8_t>(good.begin(), good.end() - 1));

  f.SendNoise({0xFF, 0x00}, 1);
  auto noisy = Bytes({0xFF, 0x00});
  noisy.insert(noisy.end(), good.begin(), good.end());
  EXPECT_EQ(port_->Ask(req, 9), noisy);

  f.SendTrailer({0x01, 0x55, 0x00}, 1);
  auto tailed = good;
  tailed.insert(tailed.end(), {0x01, 0x55, 0x00});
  EXPECT_EQ(port_->Ask(req, 10), tailed);

  f.DropReplies(2);
  EXPECT_TRUE(port_->Ask(req, 7, 100).empty());
  EXPECT_TRUE(port_->Ask(req, 7, 100).empty());
  EXPECT_EQ(port_->Ask(req, 7), good);

  f.SilenceFor(150ms);
  EXPECT_TRUE(port_->Ask(req, 7, 100).empty());
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(port_->Ask(req, 7), good) << "the line comes back after the silence";

  f.SetReplyDelay(150ms, 1);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->Ask(req, 7, 400), good);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 140ms);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->Ask(req, 7, 400), good);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 100ms);
}

TEST_F(WireTest, SplitReplyArrivesInPieces) {
  drive_.GetFaults().SplitReply(2, 80ms, 1);
  port_->Send(simtest::Read03(1, 0x3107, 4));  // 13-byte reply
  const auto first = port_->Drain(40);
  EXPECT_EQ(first.size(), 7u);
  const auto rest = port_->Read(6, 200);
  EXPECT_EQ(rest.size(), 6u);
  auto whole = first;
  whole.insert(whole.end(), rest.begin(), rest.end());
  EXPECT_TRUE(ModbusCrcHolds(whole));
}

// A late reply is held until the next request, so the master takes it as that request's answer.
TEST_F(WireTest, LateReplyComesAfterTheNextRequest) {
  drive_.GetFaults().LateReply(1);
  EXPECT_TRUE(port_->Ask(simtest::Read03(1, 0x0100, 1), 7, 150).empty());
  const auto both = port_->Ask(simtest::Read03(1, 0x0200, 1), 14);
  auto expect = Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE});
  const auto second = WithCrc(Bytes({1, 3, 2, 2105 >> 8, 2105 & 0xFF}));
  expect.insert(expect.end(), second.begin(), second.end());
  EXPECT_EQ(both, expect);
}

// A frozen drive answers nothing, not the reply it was about to send nor the
// requests that come meanwhile, and carries none of them out; resumed, it
// answers the requests that come from then on, none of the old ones late.
TEST_F(WireTest, AFrozenDriveAnswersNothingAndOnlyNewRequestsOnceResumed) {
  const auto read = simtest::Read03(1, 0x0100, 1);
  const auto good = Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE});
  drive_.Registers().Set16(0x2002, 0);

  // A reply on its way when the drive freezes never comes.
  drive_.GetFaults().SetReplyDelay(150ms, 1);
  port_->Send(read);
  ASSERT_TRUE(drive_.WaitForRequests(1, 1000ms));
  drive_.Freeze();
  EXPECT_TRUE(drive_.Frozen());
  EXPECT_TRUE(port_->Drain(300).empty()) << "the delayed reply was sent by a frozen drive";

  // Requests while frozen: no reply, no change, logged as frozen.
  drive_.ClearRequestLog();
  EXPECT_TRUE(port_->Ask(simtest::Write06(1, 0x2002, 1), 8, 150).empty());
  EXPECT_TRUE(port_->Ask(read, 7, 150).empty());
  port_->Send(simtest::Read03(1, 0x0200, 1));
  ASSERT_TRUE(drive_.WaitForRequests(3, 1000ms));
  EXPECT_EQ(drive_.Registers().Get16(0x2002), 0) << "a frozen drive carried out a write";
  const auto log = drive_.RequestLog();
  ASSERT_EQ(log.size(), 3u);
  for (const auto& r : log) EXPECT_TRUE(r.frozen);
  EXPECT_EQ(log[0].function, 0x06);
  EXPECT_EQ(log[0].address, 0x2002);
  EXPECT_EQ(log[0].values, std::vector<uint16_t>{1});
  // Half a request when it resumes is lost with the rest.
  port_->Send(std::vector<uint8_t>(read.begin(), read.begin() + 3));
  std::this_thread::sleep_for(20ms);

  drive_.Resume();
  EXPECT_FALSE(drive_.Frozen());
  EXPECT_TRUE(port_->Drain(200).empty()) << "requests of the freeze were answered late";
  drive_.ClearRequestLog();
  EXPECT_EQ(port_->Ask(read, 7), good);
  EXPECT_EQ(port_->Ask(simtest::Write06(1, 0x2002, 1), 8), simtest::Write06(1, 0x2002, 1));
  EXPECT_EQ(drive_.Registers().Get16(0x2002), 1);
  for (const auto& r : drive_.RequestLog()) EXPECT_FALSE(r.frozen);
}

// The stream stops while the drive is frozen and goes on once it resumes.
TEST_F(WireTest, AFrozenDrivesStreamStopsAndGoesOn) {
  drive_.SetStreamPeriod(5ms);
  drive_.StartStream();
  EXPECT_FALSE(port_->Read(137, 500).empty());
  drive_.Freeze();
  port_->Drain(50);  // a frame that was on the line
  const uint64_t sent = drive_.StreamFramesSent();
  EXPECT_TRUE(port_->Drain(150).empty());
  EXPECT_EQ(drive_.StreamFramesSent(), sent);
  drive_.Resume();
  EXPECT_EQ(port_->Read(137, 500).size(), 137u);
  drive_.StopStream();
}

// Replies keep the order of their requests even when the first one is delayed.
TEST_F(WireTest, DelayedRepliesKeepTheirOrder) {
  drive_.GetFaults().SetReplyDelay(120ms, 1);
  port_->Send(simtest::Read03(1, 0x0100, 1));
  std::this_thread::sleep_for(20ms);
  port_->Send(simtest::Read03(1, 0x0200, 1));
  const auto got = port_->Read(14, 400);
  ASSERT_EQ(got.size(), 14u);
  EXPECT_EQ(got[3], 0x05);
  EXPECT_EQ(got[10], 2105 >> 8);
}

TEST_F(WireTest, DamagedOrForeignRequestsGetNoAnswer) {
  auto req = simtest::Read03(1, 0x0100, 1);
  req[7] ^= 0x40;
  EXPECT_TRUE(port_->Ask(req, 1, 120).empty());
  EXPECT_TRUE(port_->Ask(simtest::Read03(7, 0x0100, 1), 1, 120).empty()) << "other station";
  // Noise before a request is lost with it, and the line recovers after a silence.
  auto noisy = Bytes({0x00, 0xFF});
  const auto good = simtest::Read03(1, 0x0100, 1);
  noisy.insert(noisy.end(), good.begin(), good.end());
  EXPECT_TRUE(port_->Ask(noisy, 1, 120).empty());
  EXPECT_EQ(port_->Ask(good, 7).size(), 7u);
  // A request cut short is dropped after the silence, not glued to the next one.
  port_->Send(std::vector<uint8_t>(good.begin(), good.begin() + 4));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(port_->Ask(good, 7).size(), 7u);
  EXPECT_TRUE(port_->Drain(30).empty());

  const auto log = drive_.RequestLog();
  ASSERT_EQ(log.size(), 3u) << "the log holds intact frames only";
  EXPECT_EQ(log[0].station, 7);
  EXPECT_EQ(log[1].station, 1);
}

TEST_F(WireTest, UnknownFunctionsBroadcastWritesAndLongReads) {
  auto& r = drive_.Registers();
  r.Define(0x0A10, 16, 5);
  EXPECT_EQ(port_->Ask(WithCrc(Bytes({0x01, 0x2B, 0x0E, 0x01, 0x00})), 5), WithCrc(Bytes({1, 0xAB, 1})))
      << "an unknown function";
  // Station 0: the write is carried out, nobody answers.
  EXPECT_TRUE(port_->Ask(simtest::Write06(0, 0x0A10, 9), 1, 120).empty());
  EXPECT_EQ(r.Get16(0x0A10), 9);
  EXPECT_TRUE(port_->Ask(simtest::Write10(0, 0x0A10, Bytes({0, 12})), 1, 120).empty());
  EXPECT_EQ(r.Get16(0x0A10), 12);
  EXPECT_TRUE(port_->Ask(simtest::Read03(0, 0x0A10, 1), 1, 120).empty()) << "a broadcast read is not answered";
  // At most 125 registers a read.
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0xFFE0, 126), 5), WithCrc(Bytes({1, 0x83, 3})));
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0xFFE0, 125), 255).size(), 255u);
}

TEST_F(WireTest, RequestLogRecordsTraffic) {
  port_->Ask(simtest::Write10(1, 0xFFE1, Bytes({0x34, 0x12, 0xFF, 0xFF})), 8);
  port_->Ask(simtest::BlockRead(1, 0x0102), 137);
  port_->Ask(simtest::Write06(1, 0x2002, 1), 8);
  ASSERT_TRUE(drive_.WaitForRequests(3, 500ms));
  const auto log = drive_.RequestLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].function, 0x10);
  EXPECT_EQ(log[0].address, 0xFFE1);
  EXPECT_EQ(log[0].count, 2);
  EXPECT_EQ(log[0].values, (std::vector<uint16_t>{0x1234, 0xFFFF})) << "table words LOW byte first";
  EXPECT_EQ(log[1].function, 0x7B);
  EXPECT_EQ(log[1].address, 0x0102) << "block index LOW byte first";
  EXPECT_EQ(log[2].values, (std::vector<uint16_t>{1}));
  EXPECT_LE(log[0].time, log[2].time);
  drive_.ClearRequestLog();
  EXPECT_FALSE(drive_.WaitForRequests(1, 50ms));
  // A bounded log keeps the newest requests and still counts them all.
  drive_.SetRequestLogLimit(2);
  for (uint16_t v = 1; v <= 5; ++v) port_->Ask(simtest::Write06(1, 0x2002, v), 8);
  ASSERT_TRUE(drive_.WaitForRequests(5, 500ms));
  const auto kept = drive_.RequestLog();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].values, (std::vector<uint16_t>{4}));
  EXPECT_EQ(kept[1].values, (std::vector<uint16_t>{5}));
}

TEST_F(WireTest, UnplugFailsTheProgramsEndAndReopenServesAgain) {
  char dir[] = "/tmp/simlinkXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/ttyDrive";
  drive_.SetLinkPath(link);
  drive_.Unplug();
  uint8_t b[8];
  const auto req = simtest::Read03(1, 0x0100, 1);
  const ssize_t w = ::write(port_->fd(), req.data(), req.size());
  EXPECT_EQ(w, -1);
  EXPECT_EQ(errno, EIO);
  pollfd p{port_->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 100), 1);
  EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
  EXPECT_LE(::read(port_->fd(), b, sizeof b), 0);

  const std::string again = drive_.Reopen();
  EXPECT_NE(again, "");
  char target[256] = {};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(again, target);
  simtest::Port back(link);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.Ask(req, 7), Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE}));
  drive_.Stop();
  EXPECT_NE(::access(link.c_str(), F_OK), 0) << "the link goes with the drive";
  ::rmdir(dir);
}

// Vendor functions can be claimed with their own request length; raw mode sees every byte.
TEST_F(WireTest, FunctionHandlersAndRawMode) {
  drive_.SetFunctionHandler(
      0x46,
      [](const std::vector<uint8_t>& req) -> std::optional<std::vector<uint8_t>> {
        return WithCrc(std::vector<uint8_t>(req.begin(), req.begin() + 6));
      },
      [](const uint8_t* d, size_t n) -> size_t { return n < 7 ? 0 : 9u + d[6]; });
  EXPECT_EQ(port_->Ask(Bytes({1, 0x46, 0, 5, 0, 1, 2, 0, 1, 0xE2, 0xD3}), 8), Bytes({1, 0x46, 0, 5, 0, 1, 0x59, 0xC4}));

  std::vector<uint8_t> got;
  std::mutex mu;
  drive_.SetRawHandler([&](const uint8_t* d, size_t n) {
    std::lock_guard lock(mu);
    got.insert(got.end(), d, d + n);
    if (got.size() >= 3) drive_.WriteRaw({0x06});
  });
  EXPECT_EQ(port_->Ask(Bytes({0x43, 0x01, 0x02}), 1), Bytes({0x06}));
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(got, Bytes({0x43, 0x01, 0x02}));
  }
  drive_.SetRawHandler({});
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0x0100, 1), 7).size(), 7u);
}

}  // namespace

namespace {

// With pacing on, a reply takes the line time of the baud rate the program set.
TEST(LinePacing, RepliesTakeTheirLineTime) {
  for (const bool pacing : {false, true}) {
    SCOPED_TRACE(pacing);
    sim::DriveSim drive;
    drive.SetLinePacing(pacing);
    simtest::Port port(drive.Start());
    termios t{};
    ASSERT_EQ(tcgetattr(port.fd(), &t), 0);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag &= ~(CSTOPB | PARENB);
    ASSERT_EQ(tcsetattr(port.fd(), TCSANOW, &t), 0);
    EXPECT_EQ(drive.CurrentLineSettings().baud, 9600);
    EXPECT_EQ(drive.CurrentLineSettings().bitsPerChar, 10);
    for (uint16_t a = 0; a < 100; ++a) drive.Registers().Define(static_cast<uint16_t>(0x1000 + a), 16, a);
    // 8 request bytes and 205 reply bytes of 10 bits at 9600 baud: about 222 ms.
    const auto t0 = std::chrono::steady_clock::now();
    const auto reply = port.Ask(simtest::Read03(1, 0x1000, 100), 205, 1000);
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(reply.size(), 205u);
    EXPECT_TRUE(ModbusCrcHolds(reply));
    if (pacing) {
      EXPECT_GE(took, 200ms);
      EXPECT_LT(took, 400ms);
    } else {
      // Unpaced, the reply takes only the machine's scheduling, which on a
      // busy machine has reached 57 ms; still well short of the paced 200.
      EXPECT_LT(took, 150ms);
    }
  }
}

}  // namespace

namespace {

// Line garbage of every kind never stops the drive: after a silence it answers again.
TEST(LineGarbage, DriveSurvivesRandomBytes) {
  sim::DriveSim drive;
  simtest::Port port(drive.Start());
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<uint8_t>(x >> 16); };
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> junk(1 + next() % 64);
    for (auto& b : junk) b = next();
    // Now and then a well-formed frame of a known function with random contents.
    if (round % 3 == 0) {
      const uint8_t fc = Bytes({0x03, 0x06, 0x10, 0x45, 0x7B})[next() % 5];
      std::vector<uint8_t> f{1, fc};
      for (int i = 0; i < 4; ++i) f.push_back(next());
      if (fc == 0x10) {
        f.push_back(next());
        for (int i = 0; i < f[6]; ++i) f.push_back(next());
      }
      junk = WithCrc(f);
    }
    port.Send(junk);
  }
  // The random frames may have started the stream or written registers.
  drive.StopStream();
  drive.Registers().Set16(0x0100, 1305);
  port.Drain(100);
  const auto reply = port.Ask(simtest::Read03(1, 0x0100, 1), 7);
  EXPECT_EQ(reply, Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE}));
}

}  // namespace

// A repeated reply goes out twice, the copy after its gap, and the next
// reply waits behind it; the knobs can be kept to one function.
TEST_F(WireTest, RepeatedRepliesAndKnobsForOneFunction) {
  const auto device = Bytes({1, 3, 2, 5, 0x19, 0x7A, 0xDE});
  drive_.GetFaults().RepeatReply(1);
  auto twice = device;
  twice.insert(twice.end(), device.begin(), device.end());
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0x0100, 1), 14), twice);
  EXPECT_TRUE(port_->Drain(30).empty());

  drive_.GetFaults().RepeatReply(1, 80ms);
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0x0100, 1), 7), device);
  const auto t0 = std::chrono::steady_clock::now();
  port_->Send(simtest::Read03(1, 0x0200, 1));
  const auto copyThenNext = port_->Read(14, 500);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 60ms);
  ASSERT_EQ(copyThenNext.size(), 14u);
  EXPECT_EQ(std::vector<uint8_t>(copyThenNext.begin(), copyThenNext.begin() + 7), device);
  EXPECT_EQ(copyThenNext[10], 2105 >> 8);

  // Kept to block reads: a register read is answered at once and unrepeated,
  // the block read late and twice.
  drive_.GetFaults().ApplyTo(0x7B);
  drive_.GetFaults().SetReplyDelay(150ms, 1);
  drive_.GetFaults().RepeatReply(1);
  EXPECT_EQ(port_->Ask(simtest::Read03(1, 0x0100, 1), 7, 100), device);
  EXPECT_TRUE(port_->Drain(30).empty());
  EXPECT_TRUE(port_->Ask(simtest::BlockRead(1, 0), 137, 100).empty());
  EXPECT_EQ(port_->Read(2 * 137, 500).size(), 2u * 137);
}
