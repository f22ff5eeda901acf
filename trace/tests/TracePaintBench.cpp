// One full repaint of a 1000 x 600 trace window with four curves of 12,000
// samples each, all in view and every sample drawn: with long runs of
// samples in one pixel column drawn as one span, and, as the reference, with
// every sample drawn as a line of the polyline. The ratio is printed. The
// third figure is the default thinned drawing of the same view.
#include "CFenwyTraceAPI.h"
#include "CGraphWnd.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

struct Scene
{
    Scene(bool showAll, int lineWidth = 1)
    {
        parent = std::make_unique<QWidget>();
        parent->resize(1040, 680);
        api.CreateWaveWnd(0, QString(), QString(), kTraceWndChild | kTraceWndVisible, TraceRect{0, 0, 1000, 620},
                          parent.get());
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> noise(-20.0f, 20.0f);
        for (int c = 0; c < 4; ++c) {
            QString name = QString("curve %1").arg(c);
            ICurveBase* curve = api.CreateNewCurve(name, 0);
            curve->SetColor(TraceRgb(255 - 50 * c, 60 * c, 128));
            curve->SetLineWidth(lineWidth);
            for (int i = 0; i < 12000; ++i)
                curve->AddValue(100.0f * std::sin(float(i) * 0.002f * float(c + 1)) + noise(rng));
        }
        api.SetCurDataLen(12000);
        api.SetXSampNumb(12000);
        api.ShowAll(showAll ? 1 : 0);
        for (int c = 0; c < 4; ++c)
            api.AutoRange(c);
        parent->show();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QWidget> parent;
    CFenwyTraceAPI api;
};

void repaint(benchmark::State& state, bool envelope, bool showAll, int lineWidth = 1)
{
    Scene scene(showAll, lineWidth);
    CGraphWnd* wnd = scene.api.Window();
    wnd->SetColumnEnvelope(envelope);
    for (auto _ : state) {
        wnd->repaint();
        benchmark::DoNotOptimize(wnd->GetFrameImage().constBits());
    }
}

void BM_RepaintEnvelope(benchmark::State& state)
{
    repaint(state, true, true);
}

void BM_RepaintEverySample(benchmark::State& state)
{
    repaint(state, false, true);
}

void BM_RepaintThinned(benchmark::State& state)
{
    repaint(state, true, false);
}

// The same view with 2-pixel pens: drawn by the column envelope too, and,
// as the reference, as wide polylines through every sample.
void BM_Wide2pxColumns(benchmark::State& state)
{
    repaint(state, true, true, 2);
}

void BM_Wide2pxPolyline(benchmark::State& state)
{
    repaint(state, false, true, 2);
}

BENCHMARK(BM_RepaintEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wide2pxColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wide2pxPolyline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintEverySample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintThinned)->Unit(benchmark::kMillisecond);

// Prints the ratio of the two main figures after the run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            const double perIteration = r.GetAdjustedCPUTime();
            if (r.benchmark_name().find("Envelope") != std::string::npos)
                envelope = perIteration;
            else if (r.benchmark_name().find("EverySample") != std::string::npos)
                every = perIteration;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (envelope > 0 && every > 0)
            std::printf("repaint, 4 x 12,000 samples at 1000 x 600: envelope %.3f ms, every sample %.3f ms, "
                        "every sample / envelope = %.2f\n",
                        envelope, every, every / envelope);
    }
    double envelope = 0, every = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
