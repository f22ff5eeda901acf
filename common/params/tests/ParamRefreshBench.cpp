// One live-refresh pass over 40 rows on screen against the simulated drive
// on a pseudo-terminal paced at 57,600 baud (8-N-2), reported as the share of
// the reads' time that their own line time takes (requests and replies at 11
// bits a byte; 100 % would be a line that never idles), and the same share
// of the whole pass, which also holds the 10 ms rest after each read.
#include <benchmark/benchmark.h>

#include <chrono>

#include "CParaDisplay.h"
#include "BenchDrive.h"

namespace {

void BM_LiveRefreshPass(benchmark::State& state) {
  BenchDrive drive(57600);
  if (!drive.connected) {
    state.SkipWithError("no connection to the simulated drive");
    return;
  }
  CSysParam& sys = *drive.sys;
  sim::DriveSim& sim = drive.sim;
  CParaDisplay display(sys);
  display.SetAccessLevel(2);
  display.ShowSelection("");
  // 40 rows on screen: the page (39 rows) plus the one the pass adds.
  display.SetVisibleRows(0, 39);
  const double bitTime = 11.0 / 57600.0;
  double lineSeconds = 0, passSeconds = 0;
  int reads = 0;
  double requests = 0, queries = 0;
  for (auto _ : state) {
    sim.ClearRequestLog();
    auto t0 = std::chrono::steady_clock::now();
    reads = display.RefreshVisibleParameters(nullptr);
    passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& r : sim.RequestLog()) {
      lineSeconds += bitTime * double(r.frame.size() + 5 + 2 * r.count);  // reply: 5 bytes + 2 per register
      requests += 1;
      queries += r.function == 0x45 ? 1 : 0;
    }
  }
  state.counters["reads_per_pass"] = reads;
  // Requests beyond the reads themselves (fences, device queries, copies
  // sent again to prove a reply), per pass.
  state.counters["extra_requests_per_pass"] = requests / double(state.iterations()) - reads;
  state.counters["device_queries_per_pass"] = queries / double(state.iterations());
  const double pauses = 0.001 * display.m_readPauseMs.load() * reads * double(state.iterations());
  const double readSeconds = passSeconds - pauses;
  state.counters["line_share_percent"] = readSeconds > 0 ? 100.0 * lineSeconds / readSeconds : 0;
  state.counters["line_share_with_rests_percent"] = passSeconds > 0 ? 100.0 * lineSeconds / passSeconds : 0;
  state.counters["pass_ms"] = 1000.0 * passSeconds / double(state.iterations());
}
BENCHMARK(BM_LiveRefreshPass)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
