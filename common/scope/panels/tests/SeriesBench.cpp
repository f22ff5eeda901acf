// The repeated sampling's window with 100 runs of two channels and eight
// bit bands: the time to add one run and repaint, and the resident memory
// of the process after 100 runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#include "CFenwyTraceAPI.h"
#include "CRepeatSingSampleDlg.h"
#include "CScriptedPrompt.h"
#include "ResidentMemory.h"
#include "ScopeWaveFile.h"

namespace {

SeriesRun MakeRun(int number) {
  SeriesRun r;
  r.number = number;
  r.time = 1700000000 + number;
  const int codes[4] = {131, 132, 1, 2};
  for (size_t k = 0; k < 4; ++k) {
    r.setup.channels[k].code = codes[k];
    r.setup.channels[k].name = "CH" + std::to_string(k + 1);
  }
  for (int i = 0; i < 1024; ++i) {
    r.samples.values[0].push_back(1000 * std::sin((i + number) * 0.02));
    r.samples.values[1].push_back(500 * std::cos((i + number) * 0.05));
    r.samples.di.push_back((i / 16 + number) & 0xF);
    r.samples.dout.push_back((i / 32 + number) & 0xF);
  }
  return r;
}
}  // namespace

static void BM_SeriesAddRunAndRepaint(benchmark::State& state) {
  CBitChannelSel di, dout;
  di.bitset = dout.bitset = 0xF;
  for (int b = 0; b < 4; ++b) {
    di.names.push_back("DI" + std::to_string(b)), di.colours.push_back(kDiBitColours[static_cast<size_t>(b)]);
    dout.names.push_back("DO" + std::to_string(b)), dout.colours.push_back(kDoBitColours[static_cast<size_t>(b)]);
  }
  AdoptFileBitSelection(true, di);
  AdoptFileBitSelection(false, dout);
  std::vector<double> lastMs;
  long rss = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CScriptedPrompt quiet;  // no box waits for a hand
    CRepeatSingSampleDlg dialog(SeriesOwner{});
    dialog.resize(1200, 700);
    dialog.show();
    QApplication::processEvents();
    auto& bits = dialog.BitCurves();
    bits.m_diInUse = bits.m_doInUse = 1;
    GetBitChannelSelection(true, bits.m_di.bitset, bits.m_di.names, bits.m_di.colours);
    GetBitChannelSelection(false, bits.m_do.bitset, bits.m_do.names, bits.m_do.colours);
    bits.BuildBands();
    std::vector<SeriesRun> runs;
    for (int i = 1; i <= 100; ++i) runs.push_back(MakeRun(i));
    for (int i = 0; i < 99; ++i) dialog.AddRun(runs[static_cast<size_t>(i)], false);
    dialog.Trace()->GetWaveWnd()->repaint();
    state.ResumeTiming();
    // The 100th run: add it and paint the window with all 1,000 curves.
    const auto t0 = std::chrono::steady_clock::now();
    dialog.AddRun(runs[99], false);
    dialog.Trace()->GetWaveWnd()->repaint();
    lastMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    rss = ResidentKb();
    state.ResumeTiming();
  }
  // The machine is shared: the median of the windows built says more than one.
  std::sort(lastMs.begin(), lastMs.end());
  state.counters["last_run_ms"] = lastMs.empty() ? 0.0 : lastMs[lastMs.size() / 2];
  state.counters["last_run_min_ms"] = lastMs.empty() ? 0.0 : lastMs.front();
  state.counters["goal_ms"] = 10;
  state.counters["rss_MB_after_100"] = static_cast<double>(rss) / 1024.0;
  state.counters["goal_rss_MB"] = 150;
}
BENCHMARK(BM_SeriesAddRunAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
