// The serial link and the Modbus RTU master against a scripted drive on a
// real pseudo-terminal: framing, reply checks, tries and time-outs, the
// stream hand-off, unplugging and shutdown.
#include <gtest/gtest.h>

#include <string>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "CCommunicationAgent.h"
#include "CDriveAccessLock.h"
#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CPortTable.h"
#include "CThread.h"
#include "DebugOutput.h"
#include "LinkOperations.h"
#include "PtyDrive.h"

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Hex(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

int64_t MsSince(steady_clock::time_point t) { return duration_cast<milliseconds>(steady_clock::now() - t).count(); }

class StreamSink : public InterfaceOSCDataChang {
 public:
  void OnDataChanged(const uint8_t* frame, size_t length) override {
    std::lock_guard<std::mutex> guard(lock);
    frames.emplace_back(frame, frame + length);
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return frames.size();
  }
  std::mutex lock;
  std::vector<Bytes> frames;
};

// A master opened on a scripted drive through a port alias.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> next{200};
    port = next++;
    CPortTable::SetAlias(port, drive.Path());
    context.m_pMaster = master.get();
    ASSERT_EQ(1, OpenComPort(port, master.get(), 57600, 0, 2));
  }
  void TearDown() override {
    if (responder.joinable()) responder.join();
    CPortTable::RemoveAlias(port);
  }
  // Runs the drive's side of the exchange on its own thread.
  void Serve(std::function<void(PtyDrive&)> script) {
    responder = std::thread([this, script] { script(drive); });
  }

  PtyDrive drive;
  int port = 0;
  std::unique_ptr<CModbusRTU2> master = std::make_unique<CModbusRTU2>();
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
  std::thread responder;
};

}  // namespace

// Both CRCs of the line against their published check values and against
// frames taken from the wire: a whole frame holds, its body rebuilds it, and
// one changed bit or a frame too short to carry a CRC does not hold.
TEST(Crc16, KnownValuesAndFrames) {
  const auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
  struct Value {
    const char* what;
    Bytes data;
    uint16_t modbus, xmodem;
  } values[] = {
      {"check string", text("123456789"), 0x4B37, 0x31C3},
      {"nothing", {}, 0xFFFF, 0x0000},
      {"one letter", text("A"), 0x707F, 0x58E5},
      {"zeros", Bytes(4, 0), 0x2400, 0x0000},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.what);
    EXPECT_EQ(v.modbus, ModbusCrc16(v.data));
    EXPECT_EQ(v.xmodem, XmodemCrc16(v.data.data(), v.data.size()));
  }
  const Bytes frames[] = {
      Hex({0x01, 0x03, 0x01, 0x00, 0x00, 0x01, 0x85, 0xF6}),
      Hex({0x01, 0x03, 0x02, 0x05, 0x19, 0x7A, 0xDE}),
      Hex({0x01, 0x45, 0x00, 0x10, 0x00, 0x10, 0xCC, 0x0C}),
      Hex({0x01, 0x7B, 0xAD, 0x3F, 0x00, 0x40, 0xF4, 0x90}),
      Hex({0x01, 0x90, 0x04, 0x00, 0x00, 0x00, 0xC0, 0xE7}),
      Hex({0x01, 0x86, 0x03, 0x02, 0x61}),
      Hex({0x01, 0x10, 0xFF, 0xC0, 0x00, 0x04, 0x08, 0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88, 0x5E, 0xA1}),
  };
  for (const Bytes& f : frames) {
    SCOPED_TRACE(f.size());
    EXPECT_TRUE(ModbusCrcHolds(f));
    Bytes body(f.begin(), f.end() - 2);
    AppendModbusCrc(body);
    EXPECT_EQ(f, body);
    for (size_t bit = 0; bit < f.size() * 8; bit += 7) {
      Bytes flipped = f;
      flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      EXPECT_FALSE(ModbusCrcHolds(flipped)) << "bit " << bit;
    }
  }
  // A CRC of nothing over nothing is no frame.
  Bytes empty;
  AppendModbusCrc(empty);
  EXPECT_FALSE(ModbusCrcHolds(empty));
}

TEST(ModbusFrames, CrcAndBuildersMatchKnownFrames) {
  const char* check = "123456789";
  EXPECT_EQ(0x4B37, ModbusCrc16(reinterpret_cast<const uint8_t*>(check), 9));
  struct Case {
    const char* what;
    Bytes built, expected;
  } cases[] = {
      {"read 0x0100", BuildRequest8(1, 0x03, 0x0100, 1), Hex({0x01, 0x03, 0x01, 0x00, 0x00, 0x01, 0x85, 0xF6})},
      {"stop stream", BuildRequest8(1, 0x06, 0x3114, 2), Hex({0x01, 0x06, 0x31, 0x14, 0x00, 0x02, 0x46, 0xF3})},
      {"link check", BuildRequest8(1, 0x45, 0x0010, 0x0010), Hex({0x01, 0x45, 0x00, 0x10, 0x00, 0x10, 0xCC, 0x0C})},
      {"write32 -100 order 0", BuildWrite32Request(1, 0x300E, static_cast<uint32_t>(-100), 0),
       Hex({0x01, 0x10, 0x30, 0x0E, 0x00, 0x02, 0x04, 0xFF, 0xFF, 0xFF, 0x9C, 0x67, 0x9F})},
      {"write32 0x12345 order 0", BuildWrite32Request(1, 0x050C, 0x12345, 0),
       Hex({0x01, 0x10, 0x05, 0x0C, 0x00, 0x02, 0x04, 0x00, 0x01, 0x23, 0x45, 0x45, 0xA9})},
      {"block read 1", BuildBlockReadRequest(1, 1), Hex({0x01, 0x7B, 0xAD, 0x01, 0x00, 0x40, 0x95, 0x5C})},
      {"block read 63", BuildBlockReadRequest(1, 63), Hex({0x01, 0x7B, 0xAD, 0x3F, 0x00, 0x40, 0xF4, 0x90})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.built) << c.what;

  // Table words travel low byte first.
  uint16_t words[] = {0x1234, 0x5678};
  EXPECT_EQ(Hex({0x01, 0x10, 0xFF, 0xE0, 0x00, 0x02, 0x04, 0x34, 0x12, 0x78, 0x56, 0xB4, 0x18}),
            BuildWriteRegistersRequest(1, 0xFFE0, words, 2));
  // The 32-bit value in the other word order puts the low half first.
  Bytes swapped = BuildWrite32Request(1, 0x050C, 0x12345, 1);
  EXPECT_EQ(Hex({0x23, 0x45, 0x00, 0x01}), Bytes(swapped.begin() + 7, swapped.begin() + 11));
  EXPECT_EQ(0x12345u, DecodeRegister32(0x0001, 0x2345, 0));
  EXPECT_EQ(0x12345u, DecodeRegister32(0x2345, 0x0001, 1));
}

TEST(FrameSplitter, PassesCutFramesAsTheHeadTableSays) {
  CModbusRTU2 owner;
  StreamSink sink;
  owner.SetStreamReceiver(&sink);
  CCommunicationAgent agent(&owner);
  Bytes reply = PtyDrive::Reply03(1, {0x1234});
  Bytes stream = PtyDrive::Frame7B(1, 5, 0);

  struct Case {
    const char* what;
    std::vector<Bytes> chunks;  // appended before one pass each
    size_t leftAfter;           // bytes still buffered after the last pass
    size_t streamFrames;        // frames handed to the stream receiver
  } cases[] = {
      {"one or two bytes wait for more", {Hex({0x01, 0x03})}, 2, 0},
      {"a cut frame waits for its rest", {Bytes(reply.begin(), reply.begin() + 5)}, 5, 0},
      {"noise in front clears everything", {Hex({0xFF, 0x00}), reply}, 0, 0},
      {"a stream frame goes to the receiver", {stream}, 0, 1},
      {"two frames in one buffer", {[&] { Bytes b = stream; b.insert(b.end(), stream.begin(), stream.end()); return b; }()}, 0, 2},
      {"tail after a frame stays until the next pass",
       {[&] { Bytes b = stream; b.insert(b.end(), {0x01, 0x55, 0x00}); return b; }()}, 3, 1},
      {"a stream frame needs six bytes to be measured", {Bytes(stream.begin(), stream.begin() + 5)}, 5, 0},
      {"more than 4096 bytes are dropped", {Bytes(4100, 0x03)}, 0, 0},
  };
  for (const auto& c : cases) {
    sink.frames.clear();
    for (const auto& chunk : c.chunks) {
      agent.AppendReceived(chunk.data(), chunk.size());
      agent.ProcessReceiveBuffer();
    }
    EXPECT_EQ(c.leftAfter, agent.BufferedBytes()) << c.what;
    EXPECT_EQ(c.streamFrames, sink.Count()) << c.what;
    agent.ProcessReceiveBuffer();  // the next pass judges what was left
    while (agent.BufferedBytes()) {
      Bytes flush(1, 0x00);
      agent.AppendReceived(flush.data(), 1);
      agent.ProcessReceiveBuffer();
    }
  }
  // The unrecognised tail left by a frame is discarded by the next pass.
  Bytes b = stream;
  b.insert(b.end(), {0x01, 0x55, 0x00});
  agent.AppendReceived(b.data(), b.size());
  agent.ProcessReceiveBuffer();
  agent.ProcessReceiveBuffer();
  EXPECT_EQ(0u, agent.BufferedBytes());
  owner.SetStreamReceiver(nullptr);
}

TEST_F(LinkTest, ReadsAndWritesRegistersInBothWordOrders) {
  Serve([](PtyDrive& d) {
    EXPECT_EQ(Hex({0x01, 0x03, 0x01, 0x00, 0x00, 0x01, 0x85, 0xF6}), d.ReadRequest());
    d.Write(Hex({0x01, 0x03, 0x02, 0x05, 0x19, 0x7A, 0xDE}));
    d.ReadRequest();
    d.Write(PtyDrive::Reply03(1, {0x0001, 0x2345}));
    d.ReadRequest();
    d.Write(PtyDrive::Reply03(1, {0x2345, 0x0001}));
    Bytes w = d.ReadRequest();
    EXPECT_EQ(Hex({0x01, 0x06, 0x20, 0x02, 0x00, 0x01, 0xE2, 0x0A}), w);
    d.Write(w);
    Bytes w32 = d.ReadRequest();
    EXPECT_EQ(BuildWrite32Request(1, 0x050C, 0x12345, 1), w32);
    d.Write(PtyDrive::WithCrc(Bytes(w32.begin(), w32.begin() + 6)));
  });
  uint32_t v = 0;
  ASSERT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(1305u, v);
  ASSERT_EQ(1, oper.ReadRegister32(0x303F, v, 0, 1));
  EXPECT_EQ(0x12345u, v);
  ASSERT_EQ(1, oper.ReadRegister32(0x303F, v, 1, 1));
  EXPECT_EQ(0x12345u, v);
  EXPECT_EQ(1, oper.WriteRegister16(0x2002, 1, 1));
  EXPECT_EQ(1, oper.WriteRegister32(0x050C, 0x12345, 1, 1));
}

TEST_F(LinkTest, BadRepliesSetTheLastError) {
  Serve([](PtyDrive& d) {
    d.ReadRequest();
    d.Write(Hex({0x01, 0x83, 0x02, 0xC0, 0xF1}));  // exception: illegal address
    d.ReadRequest();
    Bytes bad = PtyDrive::Reply03(1, {0x1234});
    bad.back() ^= 0x01;  // one wrong CRC byte
    d.Write(bad);
    d.ReadRequest();
    d.Write(Hex({0x01, 0x90, 0x04, 0x00, 0x00, 0x00, 0xC0, 0xE7}));  // refused multiple write
  });
  std::vector<std::string> traces;
  SetDebugTraceSink([&](std::string_view t) { traces.emplace_back(t); });
  uint32_t v = 77;
  EXPECT_EQ(0, oper.ReadRegister16(0x7777, v, 1));
  EXPECT_EQ(2, master->GetLastError());
  EXPECT_EQ(77u, v);
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(modbuserr::kBadReply, master->GetLastError());
  uint16_t words[] = {1, 2};
  EXPECT_EQ(0, WriteHoldingRegisterN(master.get(), 1, 0xFFE0, words, 2));
  EXPECT_EQ(4, master->GetLastError());
  SetDebugTraceSink(nullptr);
  EXPECT_NE(std::find(traces.begin(), traces.end(), "=============CRC Error\n"), traces.end());
}

TEST_F(LinkTest, BlockReadRepliesAreTestedInOrder) {
  struct Case {
    const char* what;
    Bytes reply;
    int ok, lastError;
  };
  Bytes good = PtyDrive::Frame7B(1, 0, 9);
  Bytes badSum = good;
  badSum[135] ^= 0xFF;
  Bytes badHead = PtyDrive::Frame7B(1, 0, 9);
  badHead[3] = 0x0E;
  {  // keep the sum right so only the header is wrong
    uint16_t sum = 0;
    for (int i = 0; i < 135; ++i) sum = static_cast<uint16_t>(sum + badHead[i]);
    badHead[135] = static_cast<uint8_t>(sum);
    badHead[136] = static_cast<uint8_t>(sum >> 8);
  }
  std::vector<Case> cases = {
      {"good", good, 1, 0},
      {"0xFB error word", PtyDrive::WithCrc(Hex({0x01, 0xFB, 0, 0, 0, 0, 0x12, 0x34})), 0, 0x1234},
      {"bad sum", badSum, 0, modbuserr::kBlockSum},
      {"bad header", badHead, 0, modbuserr::kBlockHeader},
  };
  Serve([cases](PtyDrive& d) {
    for (const auto& c : cases) {
      EXPECT_EQ(0x7B, d.ReadRequest()[1]) << c.what;
      d.Write(c.reply);
    }
  });
  for (const auto& c : cases) {
    uint8_t data[128] = {};
    EXPECT_EQ(c.ok, ReadSampleBlock(3, master.get(), 1, data)) << c.what;
    EXPECT_EQ(c.lastError, master->GetLastError()) << c.what;
    if (c.ok) EXPECT_EQ(0, std::memcmp(data, good.data() + 7, 128));
  }
}

TEST_F(LinkTest, StreamFramesGoToTheReceiverAndBlockReadsFailWhileStreaming) {
  StreamSink sink;
  master->SetStreamReceiver(&sink);
  Serve([](PtyDrive& d) {
    for (uint8_t seq = 0; seq < 3; ++seq) d.Write(PtyDrive::Frame7B(1, seq, seq));
    d.ReadRequest();  // the block read
    d.Write(PtyDrive::Frame7B(1, 3, 3));
  });
  uint8_t data[128];
  auto start = steady_clock::now();
  EXPECT_EQ(0, ReadSampleBlock(0, master.get(), 1, data));
  EXPECT_GE(MsSince(start), 190);
  EXPECT_EQ(4u, sink.Count());
  EXPECT_EQ(3, sink.frames.back()[6]);
  master->SetStreamReceiver(nullptr);
  EXPECT_EQ(0, master->m_nStreaming.load());
}

TEST_F(LinkTest, LateReplyIsNotTakenForTheNextRequest) {
  Serve([](PtyDrive& d) {
    // Before the first write on the port, a read of its register tells that
    // the port hands back nothing of its own.
    EXPECT_EQ(0x03, d.ReadRequest()[1]);
    d.Write(PtyDrive::Reply03(1, {0x0000}));
    Bytes w = d.ReadRequest();  // write 0x06: answered too late
    std::this_thread::sleep_for(milliseconds(260));
    d.ReadRequest();            // the next request, a read
    d.Write(w);                 // the stale echo arrives first
    d.Write(PtyDrive::Reply03(1, {0x00AB}));
  });
  EXPECT_EQ(0, WriteSingleRegister(master.get(), 1, 0x2003, 1));
  uint16_t v = 0;
  EXPECT_EQ(1, ReadHoldingRegister(0x0100, master.get(), 1, v));
  EXPECT_EQ(0x00AB, v);
}

TEST_F(LinkTest, TriesTimeOutsAndTheTenMillisecondPause) {
  std::atomic<int> requests{0};
  Serve([&](PtyDrive& d) {
    while (!d.ReadRequest(600).empty()) ++requests;
  });
  uint32_t v = 0;
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 0));  // tries 0: nothing sent
  auto start = steady_clock::now();
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 3));
  int64_t took = MsSince(start);
  EXPECT_GE(took, 3 * 210 - 15);
  EXPECT_LT(took, 3 * 210 + 150);
  EXPECT_EQ(0, master->GetLastError());
  std::this_thread::sleep_for(milliseconds(650));
  EXPECT_EQ(3, requests.load());
}

TEST_F(LinkTest, NoiseBeforeAReplyCostsOneTry) {
  Serve([](PtyDrive& d) {
    d.ReadRequest();
    Bytes noisy = Hex({0xFF, 0x00});
    Bytes reply = PtyDrive::Reply03(1, {0x0042});
    noisy.insert(noisy.end(), reply.begin(), reply.end());
    d.Write(noisy);
    d.ReadRequest();
    // The second try's reply arrives in two pieces, a moment apart.
    d.Write(Bytes(reply.begin(), reply.begin() + 3));
    std::this_thread::sleep_for(milliseconds(2));
    d.Write(Bytes(reply.begin() + 3, reply.end()));
  });
  uint32_t v = 0;
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 2));
  EXPECT_EQ(0x42u, v);
}

TEST_F(LinkTest, MultiRegisterOperationsKeepWireOrder) {
  Serve([](PtyDrive& d) {
    Bytes req = d.ReadRequest();
    EXPECT_EQ(Hex({0x01, 0x03, 0xFF, 0x01, 0x00, 0x02}), Bytes(req.begin(), req.begin() + 6));
    d.Write(PtyDrive::WithCrc(Hex({0x01, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD})));
    Bytes table = d.ReadRequest();
    EXPECT_EQ(Hex({0x34, 0x12, 0x78, 0x56}), Bytes(table.begin() + 7, table.begin() + 11));
    d.Write(PtyDrive::WithCrc(Bytes(table.begin(), table.begin() + 6)));
    Bytes block = d.ReadRequest();
    EXPECT_EQ(Hex({0x01, 0x10, 0xFF, 0xC0, 0x00, 0x04, 0x08, 0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88, 0x5E, 0xA1}),
              block);
    d.Write(PtyDrive::WithCrc(Bytes(block.begin(), block.begin() + 6)));
  });
  uint8_t data[4] = {};
  int count = 0;
  ASSERT_EQ(1, ReadHoldingRegisters(data, count, &oper, 0xFF01, 2));
  EXPECT_EQ(4, count);
  EXPECT_EQ(Hex({0xAA, 0xBB, 0xCC, 0xDD}), Bytes(data, data + 4));
  uint16_t words[] = {0x1234, 0x5678};
  EXPECT_EQ(1, WriteMultipleRegisters(words, &oper, 0xFFE0, 2));
  uint8_t mac[] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0xDD, 0x88};
  EXPECT_EQ(1, WriteDataBlock(mac, &oper, 8));
}

TEST_F(LinkTest, UnpluggedAdapterDropsThePort) {
  EXPECT_EQ(1, IsPortOpen(&oper));
  drive.Unplug();
  uint32_t v = 0;
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(0, IsPortOpen(&oper));
  // Every later request fails at once instead of waiting for a reply.
  auto start = steady_clock::now();
  EXPECT_EQ(0, oper.ReadRegister16(0x0100, v, 10));
  EXPECT_LT(MsSince(start), 10 * 10 + 60);
  // Stopping the stream on a closed port sends nothing and fails.
  EXPECT_EQ(0, master->StopScopeStream(1));
}

TEST_F(LinkTest, ClosePortEndsTheLinkAndReopenWorks) {
  ClosePort(&oper);
  EXPECT_EQ(0, IsPortOpen(&oper));
  EXPECT_EQ(1, OpenComPort(port, master.get(), 57600, 0, 2));
  Serve([](PtyDrive& d) {
    d.ReadRequest();
    d.Write(PtyDrive::Reply03(1, {7}));
  });
  uint32_t v = 0;
  EXPECT_EQ(1, oper.ReadRegister16(0x0200, v, 1));
  EXPECT_EQ(7u, v);
}

TEST_F(LinkTest, DestroyingTheMasterWakesAWaitingRequester) {
  auto result = std::async(std::launch::async, [&] {
    uint16_t v = 0;
    return ReadHoldingRegister(0x0100, master.get(), 1, v, 5000);
  });
  drive.ReadRequest();
  auto start = steady_clock::now();
  master.reset();
  EXPECT_EQ(0, result.get());
  EXPECT_LT(MsSince(start), 500);
}

TEST_F(LinkTest, QuittingWorkerStopsItsTriesAndReleasesTheLock) {
  auto worker = std::make_unique<CThread>();
  worker->m_dwExitTimeout = 2000;
  std::atomic<int> result{-1};
  worker->Start([&](CThread*) {
    uint32_t v = 0;
    result = oper.ReadRegister16(0x0100, v, 10);  // the drive never answers
  });
  std::this_thread::sleep_for(milliseconds(50));
  auto start = steady_clock::now();
  worker.reset();  // raises the quit flag and waits for the routine
  EXPECT_LT(MsSince(start), 100);
  EXPECT_EQ(0, result.load());
  // The lock is free for the next requester.
  std::unique_lock<CDriveAccessLock> lock(oper.Lock(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

TEST_F(LinkTest, ACutFrameIsDroppedAfterSilenceAndWhenTheNextRequestGoesOut) {
  // Three noise bytes that read as the head of a 69-byte reply.
  const Bytes head = Hex({0x01, 0x03, 0x40});
  Serve([&](PtyDrive& d) {
    d.ReadRequest();
    d.Write(head);
    std::this_thread::sleep_for(milliseconds(120));  // silence: the cut frame is given up
    d.Write(PtyDrive::Reply03(1, {0x0011}));
    d.ReadRequest();
    d.Write(head);  // nothing more for this try
    d.ReadRequest();
    d.Write(PtyDrive::Reply03(1, {0x0022}));
  });
  uint32_t v = 0;
  auto start = steady_clock::now();
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 1));
  EXPECT_EQ(0x11u, v);
  EXPECT_EQ(1, oper.ReadRegister16(0x0100, v, 2)) << "the next request drops what is left";
  EXPECT_EQ(0x22u, v);
  EXPECT_LT(MsSince(start), 1000);
}

// Only silence the reader saw is a pause. A frame whose beginning was read
// and whose rest waits at the port while the reader does not read for
// longer than the frame gap comes whole; a beginning after which the reader
// looked and found the line silent for the gap is dropped, whether the
// requester or the listener reads, and the next frame is taken whole.
TEST_F(LinkTest, OnlySilenceTheReaderSawDropsACutFrame) {
  struct Case {
    const char* what;
    bool requester;  // the requester reads (the listener stands aside), else the listener
    bool restWaits;  // the rest written at once, then the requester does not read
  } cases[] = {
      {"the requester kept from reading, the rest waiting at the port", true, true},
      {"the requester looking at a silent line", true, false},
      {"the listener, the line silent", false, false},
  };
  StreamSink sink;
  master->SetStreamReceiver(&sink);
  CCommunicationAgent* agent = master->GetAgent();
  const Bytes frame = PtyDrive::Frame7B(1, 5, 0x11);
  const Bytes next = PtyDrive::Frame7B(1, 6, 0x22);
  const Bytes head(frame.begin(), frame.begin() + 40), rest(frame.begin() + 40, frame.end());
  const auto until = [](const std::function<bool()>& done, const std::function<void()>& meanwhile) {
    const auto bound = steady_clock::now() + seconds(2);
    while (!done() && steady_clock::now() < bound) meanwhile();
    return done();
  };
  const auto pause = [] { std::this_thread::sleep_for(milliseconds(1)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> guard(sink.lock);
      sink.frames.clear();
    }
    if (c.requester) agent->BeginRequest();
    const auto read = [&] {
      if (c.requester) agent->ReadForRequest(5);
      else pause();
    };
    drive.Write(head);
    ASSERT_TRUE(until([&] { return agent->BufferedBytes() == head.size(); }, read));
    if (c.restWaits) {
      drive.Write(rest);
      std::this_thread::sleep_for(milliseconds(120));
      EXPECT_TRUE(until([&] { return sink.Count() == 1; }, read));
      ASSERT_EQ(1u, sink.Count());
      EXPECT_EQ(frame, sink.frames[0]) << "the frame's rest was taken for a frame of its own";
    } else {
      const auto silentFrom = steady_clock::now();
      while (MsSince(silentFrom) < 120) read();
      // The listener's splitting thread looks at the port once the gap is up.
      EXPECT_TRUE(until([&] { return agent->BufferedBytes() == 0; }, read)) << "the cut frame was kept";
      drive.Write(next);
      EXPECT_TRUE(until([&] { return sink.Count() == 1; }, read));
      ASSERT_EQ(1u, sink.Count());
      EXPECT_EQ(next, sink.frames[0]);
    }
    EXPECT_EQ(0u, agent->BufferedBytes());
    if (c.requester) agent->EndRequest();
  }
  master->SetStreamReceiver(nullptr);
}

TEST(LinkAgent, APortIsDroppedByTheWriteResultNotByTheSharedLastError) {
  // A serial object whose write fails one way while the field that the
  // listener's reads also set says another.
  class FailingWrites : public CSerialAgent {
   public:
    using CSerialAgent::CSerialAgent;
    uint32_t Write(const void*, size_t, size_t* written, SerialOverlapped*, uint32_t) override {
      if (written) *written = 0;
      SetError(fieldSays);
      return result;
    }
    uint32_t result = 0, fieldSays = 0;
  };
  CModbusRTU2 owner;
  CCommunicationAgent agent(&owner);
  const uint8_t frame[8] = {1, 3, 1, 0, 0, 1, 0x85, 0xF6};
  struct Case {
    uint32_t result, fieldSays;
    bool dropped;
  } cases[] = {
      {linkerr::kTimeout, linkerr::kAccessDenied, false},  // a slow line, the device still there
      {linkerr::kAccessDenied, 0, true},                   // the device has gone
  };
  for (const Case& c : cases) {
    auto serial = std::make_unique<FailingWrites>(&agent);
    serial->result = c.result;
    serial->fieldSays = c.fieldSays;
    agent.UseSerial(std::move(serial));
    size_t written = 0;
    EXPECT_EQ(c.result, agent.Write(frame, sizeof frame, &written));
    EXPECT_EQ(!c.dropped, agent.HasSerial()) << c.result;
  }
}

TEST_F(LinkTest, AWorkerWaitingForTheLockStopsWhenAskedToQuit) {
  std::promise<void> taken, release;
  std::thread holder([&] {
    std::lock_guard<CDriveAccessLock> guard(oper.Lock());  // a long sequence elsewhere
    taken.set_value();
    release.get_future().wait_for(seconds(3));
  });
  taken.get_future().wait();
  auto worker = std::make_unique<CThread>();
  std::atomic<int> result{-1};
  worker->Start([&](CThread*) {
    uint32_t v = 0;
    result = oper.ReadRegister16(0x0100, v, 10);
  });
  std::this_thread::sleep_for(milliseconds(50));
  auto start = steady_clock::now();
  worker.reset();
  EXPECT_LT(MsSince(start), 200) << "the owner is not held up until the lock holder ends";
  EXPECT_EQ(0, result.load());
  release.set_value();
  holder.join();
}

namespace {
// A worker object whose memory stays readable after delete, so that a write
// by its thread after the routine deleted it shows.
std::atomic<unsigned char*> g_deletedAt{nullptr};
class ProbeThread : public CThread {
 public:
  static void operator delete(void* p) {
    std::memset(p, 0xA5, sizeof(ProbeThread));
    g_deletedAt = static_cast<unsigned char*>(p);
  }
};
}  // namespace

TEST(Worker, ARoutineMayDeleteItsOwnObject) {
  alignas(ProbeThread) static unsigned char keep[sizeof(ProbeThread)];
  auto* thread = new (keep) ProbeThread();
  std::atomic<bool> done{false};
  thread->Start([&](CThread* self) {
    delete static_cast<ProbeThread*>(self);
    done = true;
  });
  while (!done) std::this_thread::sleep_for(milliseconds(1));
  std::this_thread::sleep_for(milliseconds(50));  // the thread has ended by now
  ASSERT_EQ(g_deletedAt.load(), keep);
  for (size_t i = 0; i < sizeof(ProbeThread); ++i) ASSERT_EQ(0xA5, keep[i]) << "written after delete at byte " << i;
}
