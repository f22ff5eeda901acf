// Resonance analysis of a full selection: four channels of 65,536 samples
// (the plot's 60,000 zero-filled to 65,536 give the same transform size).
#include <benchmark/benchmark.h>

#include <cmath>

#include "ResonanceAnalysis.h"

static void BM_ResonanceFourChannels(benchmark::State& state) {
  ResonanceInput in;
  const int n = static_cast<int>(state.range(0));
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < n; ++i)
      in.samples.push_back(static_cast<float>(std::sin(i * (0.01 + ch * 0.003)) * 100 + std::sin(i * 0.7) * 3));
  in.names = {"1", "2", "3", "4"};
  in.colours = {1, 2, 3, 4};
  in.intervalMs = 0.125f;
  for (auto _ : state) {
    ResonanceResult r = AnalyseResonance(in);
    benchmark::DoNotOptimize(r.channels.data());
  }
  state.counters["goal_ms"] = 50;
}
BENCHMARK(BM_ResonanceFourChannels)->Arg(60000)->Arg(65536)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
