// Two figures of the frequency-response test:
//  1. the analysis of a fine test (four runs of four segments, N = 2048
//     points each, then the average) against its 20 ms goal, with FFTW doing
//     the same 32 transforms as the reference for the transform share;
//  2. a quick test end to end on an unpaced pty against the sum of its line
//     times at 57,600 baud (8N2), i.e. what the same traffic would take on a
//     real serial line, and against the rests the sequence itself takes.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "CFrfTestRunner.h"
#include "FrfAnalysis.h"
#include "FrfSimDrive.h"
#include "IFrfTestSink.h"
#include "TwoMassPlant.h"

namespace {

constexpr double kGoalSeconds = 0.020;

std::vector<double> Run(uint32_t seed) {
  sim::TwoMassPlant plant;
  std::vector<uint8_t> bytes;
  for (int s = 0; s < 4; ++s) {
    sim::FrfRecording r = sim::RecordSegment(plant, 3, s, 8000, seed);
    bytes.insert(bytes.end(), r.response.begin(), r.response.end());
    bytes.insert(bytes.end(), r.reference.begin(), r.reference.end());
  }
  std::vector<double> samples(frf::kRunSamples);
  CFrfTestRunner::NewCharToWord(bytes.data(), samples.data());
  return samples;
}

void BM_FineTestAnalysis(benchmark::State& state) {
  std::vector<std::vector<double>> runs;
  for (uint32_t k = 1; k <= 4; ++k) runs.push_back(Run(k));
  frf::FrfCurve shown;
  for (auto _ : state) {
    std::vector<frf::FrfRunAnalysis> results;
    for (const auto& r : runs) results.push_back(frf::AnalyseRun(r.data(), 8000, true, 10));
    std::vector<const frf::FltResultItem*> items;
    for (const auto& r : results) items.push_back(&r.item);
    frf::AverageResults(items, shown);
    benchmark::DoNotOptimize(shown.gain.data());
  }
  state.counters["points"] = shown.count;
  state.counters["goal_ms"] = kGoalSeconds * 1e3;
}

void BM_FineTestTransformsWithFftw(benchmark::State& state) {
  // The 32 transforms of 4096 points a fine test needs, planned once.
  std::vector<double> in(4096);
  std::vector<fftw_complex> out(4096 / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(4096, in.data(), out.data(), FFTW_ESTIMATE);
  const auto run = Run(1);
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k)
      for (int page = 0; page < 8; ++page) {
        std::copy_n(run.begin() + page * 4096, 4096, in.begin());
        fftw_execute(plan);
        benchmark::DoNotOptimize(out.data());
      }
  }
  fftw_destroy_plan(plan);
}

class Sink : public IFrfTestSink {
 public:
  void ReportProgress(int, int) override {}
  void ReportMessage(const std::string&) override {}
  void ReportTestEnded(int s) override {
    std::lock_guard lock(m);
    status = s;
    cv.notify_all();
  }
  std::mutex m;
  std::condition_variable cv;
  int status = -1;
};

// Bytes a request puts on the line, and the drive's reply to it.
size_t ReplyBytes(const sim::RequestRecord& r) {
  switch (r.function) {
    case 0x03: return 5 + 2u * r.count;
    case 0x7B: return 137;
    default: return 8;
  }
}

void BM_QuickTestEndToEnd(benchmark::State& state) {
  double lineSeconds = 0.0, restSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    FrfSimDrive sim;
    Sink sink;
    CFrfTestRunner runner(sink);
    runner.SetModbusRtu(&sim.oper);
    FrfTestParams p;
    p.amplitude = 10;
    p.speed = 15;
    std::string message;
    if (!runner.PrepareStart(p, message)) {
      state.SkipWithError("the test did not start");
      return;
    }
    sim.drive.ClearRequestLog();
    state.ResumeTiming();
    runner.StartThreads();
    {
      std::unique_lock lock(sink.m);
      sink.cv.wait_for(lock, std::chrono::seconds(60), [&] { return sink.status >= 0; });
    }
    state.PauseTiming();
    runner.StopThreads();
    if (sink.status != frf::kStatusDone) state.SkipWithError("the test failed");
    size_t bytes = 0;
    for (const sim::RequestRecord& r : sim.drive.RequestLog()) bytes += r.frame.size() + ReplyBytes(r);
    lineSeconds = bytes * 11.0 / 57600.0;
    const auto& pauses = runner.m_pauses;
    restSeconds = (512.0 * pauses.block + 4.0 * pauses.segment + 4.0 * pauses.poll) / 1000.0;
    state.ResumeTiming();
  }
  state.counters["line_s"] = lineSeconds;
  state.counters["rests_s"] = restSeconds;
}

}  // namespace

BENCHMARK(BM_FineTestAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FineTestTransformsWithFftw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickTestEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Collect : benchmark::ConsoleReporter {
    std::map<std::string, Run> runs;
    void ReportRuns(const std::vector<Run>& report) override {
      for (const Run& r : report) runs[r.benchmark_name()] = r;
      ConsoleReporter::ReportRuns(report);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto seconds = [&](const char* name) {
    auto it = reporter.runs.find(name);
    return it == reporter.runs.end() ? 0.0 : it->second.GetAdjustedRealTime() / 1e3;  // reported in ms
  };
  const double analysis = seconds("BM_FineTestAnalysis"), fftw = seconds("BM_FineTestTransformsWithFftw");
  const double quick = seconds("BM_QuickTestEndToEnd/iterations:1/real_time");
  if (analysis > 0)
    std::printf("fine-test analysis: %.2f ms = %.2f x the 20 ms goal; FFTW's 32 transforms alone %.3f ms (%.1f x)\n",
                analysis * 1e3, analysis / kGoalSeconds, fftw * 1e3, fftw > 0 ? analysis / fftw : 0.0);
  auto q = reporter.runs.find("BM_QuickTestEndToEnd/iterations:1/real_time");
  if (q != reporter.runs.end() && quick > 0) {
    const double line = q->second.counters["line_s"], rests = q->second.counters["rests_s"];
    std::printf("quick test end to end: %.2f s; its traffic at 57,600 baud: %.2f s (%.2f x); the sequence's own rests: "
                "%.2f s\n",
                quick, line, quick / line, rests);
  }
  benchmark::Shutdown();
  return 0;
}
