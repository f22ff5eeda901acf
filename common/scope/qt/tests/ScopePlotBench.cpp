// A full repaint of the plot: 4 channels of 60,000 samples and 16 bit lanes
// at 1,230 x 700 pixels, in the normal view and in zoom view over the whole
// recording, drawn through the column envelope and, side by side, by
// drawing every sample.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "CVScope.h"

namespace {

int argc = 1;
char arg0[] = "scope_plot_bench";
char* argv[] = {arg0, nullptr};

CVScope& Plot() {
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  static CVScope* plot = [] {
    auto* p = new CVScope;
    p->m_background = Rgb(255, 255, 255);
    p->resize(1230, 700);
    for (int k = 0; k < 4; ++k) {
      std::vector<double> v(kChannelCapacity);
      for (int i = 0; i < kChannelCapacity; ++i)
        v[size_t(i)] = 1000 * std::sin(2 * M_PI * i / (300.0 + 70 * k)) + 37 * std::sin(i * 1.7);
      p->m_ch[size_t(k)].AppendSamples(v);
      p->m_ch[size_t(k)].m_colour = kChannelColours[size_t(k)];
      p->m_ch[size_t(k)].m_name = "CH" + std::to_string(k + 1);
      p->m_ch[size_t(k)].SetRange(-2000, 2000);
    }
    std::vector<int32_t> words(kChannelCapacity);
    for (int i = 0; i < kChannelCapacity; ++i) words[size_t(i)] = (i / 7) ^ (i / 300);
    p->m_di.AppendSamples(words, kChannelCapacity);
    p->m_do.AppendSamples(words, kChannelCapacity);
    std::vector<std::string> names(8, "bit");
    std::vector<uint32_t> colours(kDiBitColours.begin(), kDiBitColours.begin() + 8);
    p->m_di.SetBitSelection(0xFF, names, colours);
    p->m_do.SetBitSelection(0xFF00, names, colours);
    p->SetXRange(kChannelCapacity, 0);
    return p;
  }();
  return *plot;
}

void Repaint(benchmark::State& state, bool zoom, bool envelope, bool curves = true, bool lanes = true) {
  CVScope& p = Plot();
  for (CChannel& c : p.m_ch) c.m_visible = curves;
  p.m_di.m_visible = p.m_do.m_visible = lanes;
  p.m_columnEnvelope = envelope;
  p.SetZoomMode(zoom);
  QImage frame(1230, 700, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&frame);
    p.DrawAll(painter, 1230, 700);
    benchmark::DoNotOptimize(frame.bits());
  }
  p.SetZoomMode(false);
  p.m_columnEnvelope = true;
  for (CChannel& c : p.m_ch) c.m_visible = 1;
  p.m_di.m_visible = p.m_do.m_visible = 1;
}

void BM_RepaintNormalEnvelope(benchmark::State& s) { Repaint(s, false, true); }
void BM_RepaintNormalEverySample(benchmark::State& s) { Repaint(s, false, false); }
void BM_RepaintZoomEnvelope(benchmark::State& s) { Repaint(s, true, true); }
void BM_RepaintZoomEverySample(benchmark::State& s) { Repaint(s, true, false); }
// The parts of a repaint: curves alone, lanes alone, grid and texts alone.
void BM_PartCurves(benchmark::State& s) { Repaint(s, false, true, true, false); }
void BM_PartLanes(benchmark::State& s) { Repaint(s, false, true, false, true); }
void BM_PartGridAndTexts(benchmark::State& s) { Repaint(s, false, true, false, false); }

}  // namespace

BENCHMARK(BM_RepaintNormalEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintNormalEverySample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintZoomEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintZoomEverySample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartLanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartGridAndTexts)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
