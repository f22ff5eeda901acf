// Time from a release posted on a window's command queue to its stop write
// reaching the drive, while the press's writes are on the line: median and
// 99th percentile, against the line time of the request in flight (goal:
// p99 within that line time plus one request). The simulated drive paces
// its replies to the baud rate the program set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "CDriveCommands.h"
#include "PacedDriveLine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 397;
constexpr uint16_t kJogRegister = 0x300B;


void BM_ReleaseToStopWrite(benchmark::State& state) {
  PacedDriveLine line(kPort, state);
  if (!line.open) return;
  const int baud = line.baud, replyDelayMs = line.replyDelayMs;
  sim::DriveSim& drive = line.drive;
  CModbusRTUOper& oper = line.oper;
  CDriveCommands queue;
  std::mt19937 random(7);
  const double inFlightMs = TransactionMs(baud) + replyDelayMs;
  std::uniform_real_distribution<double> when(0.0, 3.0 * inFlightMs);
  std::vector<double> latencies;
  for (auto _ : state) {
    drive.ClearRequestLog();
    // The press's three writes, then the release at some point of them.
    queue.Post(CDriveCommands::kPress, [&oper](const CDriveCommands::Context&) {
      oper.WriteRegister16(0x301D, 0, 10);
      oper.WriteRegister16(kJogRegister, 1, 10);
      oper.WriteRegister16(0x300C, 0, 10);
    });
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(when(random) * 1000.0)));
    const Clock::time_point posted = Clock::now();
    queue.Post(CDriveCommands::kMustRun,
               [&oper](const CDriveCommands::Context&) { oper.WriteRegister16(kJogRegister, 0, 10); });
    queue.WaitIdle(5000);
    double ms = -1;
    for (const auto& r : drive.RequestLog())
      if (ms < 0 && r.function == 0x06 && r.address == kJogRegister && !r.values.empty() && r.values[0] == 0)
        ms = std::chrono::duration<double, std::milli>(r.time - posted).count();
    if (ms < 0) {
      state.SkipWithError("the release never reached the drive");
      break;
    }
    latencies.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  const double median = latencies[latencies.size() / 2];
  const double p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
  const double goal = inFlightMs + RequestMs(baud);
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["in_flight_ms"] = inFlightMs;
  state.counters["goal_ms"] = goal;
  state.counters["p99_per_goal"] = p99 / goal;
}

}  // namespace

// baud, reply delay (ms)
BENCHMARK(BM_ReleaseToStopWrite)
    ->Args({9600, 0})
    ->Args({57600, 0})
    ->Args({57600, 60})
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
