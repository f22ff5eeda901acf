// Figures of the oscilloscope engine:
//  - a triggered capture at 115,200 baud on a paced line, from arm to
//    decoded channels, against the line time of the blocks it needs (two
//    pages of points 16-bit words, 128 bytes a block), for moving signals,
//    flat steps and an all-zero memory (replies equal to the one before);
//  - the stream on an unpaced pty at 1,000 frames a second: frames lost,
//    queue depth, decode-and-append time per frame (p99);
//  - writing and reading a wave file of 60,000 rows.
// TW_SCOPE_STREAM_SECONDS sets the stream's length (default 3 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "CModbusRTU2.h"
#include "CModbusRTUOper.h"
#include "CModbusStreamPort.h"
#include "CPortTable.h"
#include "CScopeStream.h"
#include "CScopeUpload.h"
#include "DriveSim.h"
#include "LanguageTexts.h"
#include "LinkOperations.h"
#include "CContinuousBuffer.h"
#include "ScopeLiveChannels.h"
#include "ScopeRegisters.h"
#include "ScopeSequence.h"
#include "ScopeWaveFile.h"
#include "TempDir.h"

using namespace std::chrono;

namespace {

void UseLanguage() {
  const char* bin = std::getenv("TW_BINARY_DIR");
  SetLanguageFilePath(std::string(bin ? bin : ".") + "/bin/RiriData/Default.ini");
}

struct SimLink {
  // zeroMemory: the sample memory reads all zero whatever is recorded.
  explicit SimLink(int port, bool paced, double speed, bool zeroMemory = false) {
    sim::ScopeSimOptions o;
    o.speed = speed;
    if (zeroMemory)
      sequence = std::make_unique<sim::ScopeSequence>(
          drive.Registers(),
          sim::ScopeMemory{[this](uint16_t page, std::vector<uint8_t> bytes) {
                             drive.SetSamplePage(page, std::vector<uint8_t>(bytes.size(), 0));
                           },
                           {}},
          o);
    else
      sequence = sim::InstallScopeSequence(drive, o);
    drive.SetLinePacing(paced);
    CPortTable::SetAlias(port, drive.Start());
    context.m_pMaster = &master;
    OpenComPort(port, &master, 115200, 0, 2);
    // The link check of connecting, which every capture comes after.
    int count = 0;
    uint8_t label[255];
    oper.WithTries(3, [&](CModbusRTU2* m, uint8_t a) { return ReadDeviceBlock(count, m, a, label); });
    scope = MakeSerialScopeDrive(oper, &streamPort);
  }
  ~SimLink() { ClosePort(&oper); }
  sim::DriveSim drive;
  std::unique_ptr<sim::ScopeSequence> sequence;
  CModbusRTU2 master;
  CSimpleLinkContext context;
  CModbusRTUOper oper{context};
  CModbusStreamPort streamPort{oper};
  ScopeDrive scope;
};

size_t ReplyBytes(const sim::RequestRecord& r) {
  switch (r.function) {
    case 0x03: return 5 + 2 * r.count;
    case 0x7B: return 137;
    default: return 8;
  }
}

// state.range(0): 0 moving signals (step, move, sine, ramp), 1 four flat
// steps, 2 an all-zero memory.
void BM_TriggeredCaptureAt115200(benchmark::State& state) {
  UseLanguage();
  const int signals = static_cast<int>(state.range(0));
  SimLink link(601 + 10 * signals, true, 0, signals == 2);  // the capture is complete at the first poll
  CaptureSetup setup;
  setup.mode = 10;
  // Codes 4k + 2 record a step: flat but for one edge.
  const int codes[2][4] = {{130, 131, 132, 133}, {130, 134, 138, 142}};
  const int* c = codes[signals == 1 ? 1 : 0];
  for (int i = 0; i < 4; ++i) setup.channels[i].code = c[i], setup.channels[i].isSigned = 1;
  const SetupBlock block = {10, 1, ChannelWord(c[0], c[1]), ChannelWord(c[2], c[3]), 0x0100, 2500, 0, 0, 0, 300, 1};
  const int points = 4096;
  const int blocksNeeded = 2 * points * 2 / 128;  // two pages
  const double blockLine = blocksNeeded * (8 + 137) * 11.0 / 115200;  // 8 data bits, 2 stop bits
  double measured = 0, line = 0, blockReads = 0, queries = 0;
  for (auto _ : state) {
    link.drive.ClearRequestLog();
    std::atomic<bool> done{false};
    CScopeUpload upload(link.scope, {{}, [&](const CaptureResult& r) { done = !r.samples.values[0].empty(); }, {}});
    const auto t0 = steady_clock::now();
    if (!WriteTriggerConfig(link.scope, block).ok) state.SkipWithError("arming failed");
    upload.Run(setup, points, 1);
    const double s = duration<double>(steady_clock::now() - t0).count();
    if (!done) state.SkipWithError("no capture");
    size_t bytes = 0;
    for (const auto& r : link.drive.RequestLog()) {
      bytes += r.frame.size() + ReplyBytes(r);
      blockReads += r.function == 0x7B;
      queries += r.function == 0x45;
    }
    measured += s;
    line += bytes * 11.0 / 115200;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["arm_to_decoded_s"] = measured / n;
  state.counters["line_time_s"] = line / n;  // of every request sent and its reply
  state.counters["blocks_line_time_s"] = blockLine;
  state.counters["block_reads"] = blockReads / n;
  state.counters["device_queries"] = queries / n;
  state.counters["ratio"] = measured / n / blockLine;  // goal: at most 1.05
}
BENCHMARK(BM_TriggeredCaptureAt115200)
    ->ArgName("signals")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StreamAt1000FramesPerSecond(benchmark::State& state) {
  UseLanguage();
  const char* env = std::getenv("TW_SCOPE_STREAM_SECONDS");
  const double seconds = env ? std::atof(env) : 3.0;
  SimLink link(602, false, 1);
  link.drive.SetStreamPeriod(microseconds(1000));
  CaptureSetup setup;
  setup.mode = 11;
  for (int i = 0; i < 4; ++i) setup.channels[i].code = 130 + i, setup.channels[i].isSigned = 1, setup.channels[i].scale = 0.1;
  for (auto _ : state) {
    TempDir dir;
    const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
    ScopeRecordingInfo info;
    CContinuousBuffer buffer([&](const ScopeLiveChannels& live) {
      return WriteScopeCsvNewFile(dir.Path(), 0, info, live, {"a", "b", "c", "d"}, texts).ok;
    });
    std::vector<int64_t> costs;
    costs.reserve(static_cast<size_t>(seconds * 1200));
    int64_t lost = 0;
    CScopeStream stream(link.scope, {[&](StreamFrame&& f) {
                                       const auto t0 = steady_clock::now();
                                       buffer.Append(f, setup.channels, {}, {});
                                       costs.push_back(f.decodeNs + duration_cast<nanoseconds>(steady_clock::now() - t0).count());
                                       lost += f.lost + (f.ok ? 0 : 0);
                                     },
                                     {}});
    if (!stream.Start(setup, 1).ok) state.SkipWithError("stream start failed");
    std::this_thread::sleep_for(duration<double>(seconds));
    stream.Stop();
    const auto s = stream.GetStats();
    const uint64_t sent = link.drive.StreamFramesSent();
    std::vector<int64_t> sorted = costs;
    std::sort(sorted.begin(), sorted.end());
    const auto pct = [&](double p) { return sorted.empty() ? 0.0 : sorted[static_cast<size_t>(p * (sorted.size() - 1))] / 1e6; };
    state.counters["frames_sent"] = static_cast<double>(sent);
    state.counters["frames_received"] = static_cast<double>(s.received);
    state.counters["frames_lost"] = static_cast<double>(lost + s.badSum);
    state.counters["max_queue_depth"] = static_cast<double>(s.maxQueueDepth);
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = pct(1.0);
  }
}
BENCHMARK(BM_StreamAt1000FramesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WaveFile60000Rows(benchmark::State& state) {
  UseLanguage();
  TempDir dir;
  const ScopeFileTexts texts = ScopeFileTexts::FromLanguage();
  ScopeRecordingInfo info;
  info.setup = {11, 60, 130 * 256 + 131, 132 * 256 + 1, 0, 0, 0, 0, 0, 0};
  info.samplePeriodMs = 7.5;
  ScopeLiveChannels live;
  for (int i = 0; i < kChannelCapacity; ++i) {
    for (int c = 0; c < 3; ++c) live.ch[c].m_samples[i] = (i * (c + 1) % 20001 - 10000) * 0.01;
    live.di.m_samples[i] = i & 0xFFFF;
  }
  live.ch[0].m_count = live.ch[1].m_count = live.ch[2].m_count = live.di.m_count = kChannelCapacity;
  double write = 0, read = 0;
  for (auto _ : state) {
    const std::string path = dir.File("w.csv");
    auto t0 = steady_clock::now();
    if (!WriteScopeCsv(path, info, live, {"a", "b", "c", "d"}, 0, texts).ok) state.SkipWithError("write failed");
    write += duration<double>(steady_clock::now() - t0).count();
    ScopeLoadedFile f;
    t0 = steady_clock::now();
    if (!ReadScopeCsv(path, texts, f).ok || f.rows != kChannelCapacity) state.SkipWithError("read failed");
    read += duration<double>(steady_clock::now() - t0).count();
  }
  state.counters["write_ms"] = write * 1000 / state.iterations();
  state.counters["read_ms"] = read * 1000 / state.iterations();
}
BENCHMARK(BM_WaveFile60000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
