// The continuous stream against the simulated drive: 10,000 frames with
// corrupted frames, sequence gaps and wraps, the display buffer with its
// autosave files, a lost link, and the receiver's own rules.
#include <dirent.h>

#include <thread>

#include "CScopeStream.h"
#include "CContinuousBuffer.h"
#include "ScopeLiveChannels.h"
#include "ScopeSignals.h"
#include "ScopeSimFixture.h"
#include "ScopeWaveFile.h"
#include "RequestLogQuery.h"
#include "TempDir.h"

namespace {

using namespace std::chrono;

int CountFiles(const std::string& folder) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += std::string(e->d_name).size() > 4 && std::string(e->d_name).rfind(".csv") != std::string::npos;
    closedir(d);
  }
  return n;
}

template <typename F>
bool WaitFor(F done, milliseconds timeout) {
  const auto end = steady_clock::now() + timeout;
  while (!done()) {
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return true;
}

class StreamSimTest : public ScopeSimFixture {
 protected:
  CaptureSetup StreamSetup() {
    CaptureSetup s;
    s.channels = {Channel(132, 1, 0.5), Channel(133), Channel(1), Channel(2)};
    s.mode = 11;
    return s;
  }
};

}  // namespace

TEST_F(StreamSimTest, TenThousandFramesWithCorruptionGapsAndWraps) {
  TempDir dir;
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  const CaptureSetup setup = StreamSetup();
  ScopeRecordingInfo info;
  info.setup[0] = 11;
  CContinuousBuffer buffer([&](const ScopeLiveChannels& live) {
    return WriteScopeCsvNewFile(dir.Path(), 1767000000, info, live, {"a", "b", "c", "d"}, texts).ok;
  });
  drive.SetStreamPeriod(microseconds(700));
  std::atomic<int> frames{0};
  int64_t okFrames = 0, lostSum = 0, firstWrongSample = -1;
  int64_t drivenSample = 0;  // the generator's sample number of the next good frame
  CScopeStream stream(scope, {[&](StreamFrame&& f) {
                                const int n = ++frames;
                                // Faults go in while the stream runs.
                                if (n == 1000) drive.GetFaults().StreamBadSum(3);
                                if (n == 3000) drive.GetFaults().StreamSkip(5);
                                if (n == 6000) drive.GetFaults().StreamSkip(7);
                                okFrames += f.ok;
                                lostSum += f.lost;
                                // Good frames carry the drive's true samples; a corrupted frame still used its 8.
                                if (f.ok) {
                                  for (int j = 0; j < 8 && firstWrongSample < 0; ++j)
                                    if (f.samples.values[0][static_cast<size_t>(j)] != 0.5 * sim::ScopeSignalRaw(0, 132, drivenSample + j) ||
                                        f.samples.di[static_cast<size_t>(j)] != sim::ScopeSignalRaw(2, 1, drivenSample + j))
                                      firstWrongSample = drivenSample + j;
                                }
                                drivenSample += 8;
                                buffer.Append(f, setup.channels, {}, {});
                              },
                              {}});
  ASSERT_TRUE(stream.Start(setup, 1).ok);
  ASSERT_TRUE(WaitFor([&] { return frames >= 10000; }, seconds(60)));
  stream.Stop();
  EXPECT_FALSE(drive.IsStreaming());
  const CScopeStream::Stats s = stream.GetStats();
  const int64_t total = frames.load();
  EXPECT_EQ(-1, firstWrongSample);
  EXPECT_EQ(3u, s.badSum);
  EXPECT_EQ(static_cast<uint64_t>(total - 3), s.good);
  // Each corrupted frame counts once, the skips by their size; the 39 wraps count nothing.
  EXPECT_EQ(3 + 5 + 7, lostSum);
  EXPECT_EQ(0u, s.droppedLength);
  // Fill: 8 samples per good frame and per lost frame; full recordings went to files.
  const int64_t samples = 8 * (okFrames + lostSum);
  const int64_t files = (samples - 1) / kChannelCapacity;
  EXPECT_EQ(files, CountFiles(dir.Path()));
  EXPECT_EQ(samples - files * kChannelCapacity, buffer.Channels().Length());
  EXPECT_EQ(buffer.Channels().Length(), buffer.Channels().di.m_count);
  EXPECT_EQ(0, buffer.Channels().ch[0].m_count - buffer.Channels().di.m_count);
}

// The drain only reports the link's return; the stream stop is written by
// the owner's Stop() (from the owner's thread, its command queue in a window).
TEST_F(StreamSimTest, ALostLinkUnregistersAndTheOwnerStopsTheDriveWhenItIsBack) {
  drive.SetStreamPeriod(microseconds(1000));
  std::atomic<int> frames{0}, lost{0}, back{0};
  CScopeStream stream(scope, {[&](StreamFrame&&) { ++frames; }, [&] { ++lost; }, {}, [&] { ++back; }});
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  ASSERT_TRUE(WaitFor([&] { return frames > 20; }, seconds(20)));
  connected = false;
  ASSERT_TRUE(WaitFor([&] { return lost == 1; }, seconds(20)));
  {
    std::lock_guard<std::mutex> g(master.ReceiverLock());
    EXPECT_EQ(nullptr, master.GetStreamReceiverLocked());
  }
  EXPECT_EQ(0, master.m_nStreaming.load());
  EXPECT_EQ(0u, stream.QueueDepth());
  EXPECT_TRUE(drive.IsStreaming());  // nothing can be sent while the link is down
  const int seen = frames;
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(seen, frames.load());
  EXPECT_EQ(0, back.load());
  drive.ClearRequestLog();
  connected = true;
  ASSERT_TRUE(WaitFor([&] { return back == 1 && !stream.IsRunning(); }, seconds(20)));
  // The drain has ended without a word to the drive.
  EXPECT_TRUE(drive.RequestLog().empty());
  EXPECT_TRUE(drive.IsStreaming());
  stream.Stop();
  EXPECT_FALSE(drive.IsStreaming());
  EXPECT_EQ(std::vector<uint32_t>{2}, requestlog::WritesTo(drive.RequestLog(), scopereg::kRunControl));
  EXPECT_EQ(1, lost.load());
  EXPECT_EQ(1, back.load());
  // Stop afterwards sends nothing more.
  drive.ClearRequestLog();
  stream.Stop();
  EXPECT_TRUE(drive.RequestLog().empty());

  // A stop while the link is still down does not try the drive at all.
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  ASSERT_TRUE(WaitFor([&] { return drive.IsStreaming(); }, seconds(20)));
  connected = false;
  ASSERT_TRUE(WaitFor([&] { return lost == 2; }, seconds(20)));
  drive.ClearRequestLog();
  const auto t0 = steady_clock::now();
  stream.Stop();
  EXPECT_LT(steady_clock::now() - t0, seconds(3));  // no reply waited for
  EXPECT_TRUE(drive.RequestLog().empty());
  connected = true;
}

TEST_F(StreamSimTest, ARestartCountsLossAfreshAndOddLengthsAreDropped) {
  drive.SetStreamPeriod(microseconds(1000));
  std::mutex m;
  std::vector<int> lostPerFrame;
  CScopeStream stream(scope, {[&](StreamFrame&& f) {
                                std::lock_guard<std::mutex> g(m);
                                lostPerFrame.push_back(f.lost);
                              },
                              {}});
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  ASSERT_TRUE(WaitFor([&] { std::lock_guard<std::mutex> g(m); return lostPerFrame.size() > 10; }, seconds(20)));
  stream.Stop();
  // Frames go on being numbered in the drive while it is stopped; move its number far on.
  drive.SetStreamSequence(200);
  {
    std::lock_guard<std::mutex> g(m);
    lostPerFrame.clear();
  }
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  ASSERT_TRUE(WaitFor([&] { std::lock_guard<std::mutex> g(m); return lostPerFrame.size() > 10; }, seconds(20)));
  const uint8_t odd[136] = {1, 0x7B};
  stream.OnDataChanged(odd, sizeof odd);
  stream.Stop();
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(0, lostPerFrame.front());
  for (int v : lostPerFrame) EXPECT_EQ(0, v);
  EXPECT_EQ(1u, stream.GetStats().droppedLength);
}

TEST_F(StreamSimTest, WithoutAStreamPortTheSetUpIsWrittenAndNothingArrives) {
  MemoryDrive mem;
  ScopeDrive ecat;
  ecat.access = &mem;
  std::atomic<int> frames{0};
  CScopeStream stream(ecat, {[&](StreamFrame&&) { ++frames; }, {}});
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  std::this_thread::sleep_for(milliseconds(30));
  stream.Stop();
  EXPECT_EQ((std::vector<uint16_t>{0x310A, 0x310B, 0x310C, 0x310D, 0x3114}), mem.writes);
  EXPECT_EQ(1u, mem.regs[0x3114]);
  EXPECT_EQ(0, frames.load());
}

TEST_F(StreamSimTest, AHangUpOrADriveThatStopsSendingEndsTheStream) {
  scope.connected = [this] { return connected.load() && IsPortOpen(&oper) != 0; };
  drive.SetStreamPeriod(microseconds(2000));
  std::atomic<int> frames{0}, lost{0}, silent{0};
  CScopeStream stream(scope, {[&](StreamFrame&&) { ++frames; }, [&] { ++lost; }, [&] { ++silent; }});

  // The adapter is pulled mid-stream: the port hangs up and the stream ends
  // with the lost link, although nothing was written that could fail.
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  ASSERT_TRUE(WaitFor([&] { return frames > 20; }, seconds(20)));
  drive.Unplug();
  EXPECT_TRUE(WaitFor([&] { return lost == 1; }, seconds(3)));
  EXPECT_EQ(0, silent.load());
  stream.Stop();

  // Back on a new port, the drive stops sending by itself: after a few frame
  // periods, and not before a second, the stream says so and ends.
  ClosePort(&oper);
  CPortTable::SetAlias(portNumber, drive.Reopen());
  ASSERT_EQ(1, OpenComPort(portNumber, &master, 115200, 0, 2));
  frames = 0;
  ASSERT_TRUE(stream.Start(StreamSetup(), 60).ok);
  EXPECT_EQ(CScopeStream::kMinSilenceMs, stream.SilenceLimitMs());
  ASSERT_TRUE(WaitFor([&] { return frames > 20; }, seconds(20)));
  EXPECT_EQ(0, silent.load());
  drive.StopStream();
  const auto t0 = steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return silent == 1; }, seconds(10)));
  const auto took = steady_clock::now() - t0;
  EXPECT_GE(took, milliseconds(CScopeStream::kMinSilenceMs - 50));
  EXPECT_LT(took, milliseconds(CScopeStream::kMinSilenceMs + 3000));
  EXPECT_FALSE(stream.IsRunning());
  EXPECT_EQ(1, lost.load());
  drive.ClearRequestLog();
  stream.Stop();  // the drive is told to stop all the same
  bool stopWritten = false;
  for (const auto& r : drive.RequestLog()) stopWritten |= r.function == 0x06 && r.address == 0x3114;
  EXPECT_TRUE(stopWritten);

  // A slow stream waits longer: four frame periods of 8 x 300 x 0.125 ms.
  ASSERT_TRUE(stream.Start(StreamSetup(), 300, 0.125).ok);
  EXPECT_EQ(1200, stream.SilenceLimitMs());
  stream.Stop();
}
