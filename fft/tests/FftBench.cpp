// The library's transform and amplitude spectrum next to FFTW's real-input
// transform (planned once) at 256 to 4096 points, with the ratios printed at
// the end. Before timing, every size is checked to give exactly the numbers
// of the plain loop.

#include "AnalysisState.h"
#include "FftCore.h"
#include "Signals.h"
#include "orvane.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWindow = orvane::kWindowHann;

bool SameAsPlainLoop(int n)
{
    const auto x = sig::Noise(n, 99);
    std::vector<double> re1(n + 1, 0.0), im1(n + 1, 0.0), re2(n + 1, 0.0), im2(n + 1, 0.0);
    orvane::setSampleWindow(kWindow);
    orvane::FftRadix2(x.data(), n, re1.data(), im1.data());
    orvane::FftRadix2Plain(x.data(), n, re2.data(), im2.data());
    return re1 == re2 && im1 == im2;
}

void BM_FftRadix2(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto x = sig::Noise(n, 1);
    std::vector<double> re(n + 1), im(n + 1);
    orvane::setSampleWindow(kWindow);
    for (auto _ : state) {
        // The transform expects cleared spectra; clearing is part of its cost.
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        orvane::FftRadix2(x.data(), n, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
}

void BM_FftRadix2Plain(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto x = sig::Noise(n, 1);
    std::vector<double> re(n + 1), im(n + 1);
    orvane::setSampleWindow(kWindow);
    for (auto _ : state) {
        std::fill(re.begin(), re.end(), 0.0);
        std::fill(im.begin(), im.end(), 0.0);
        orvane::FftRadix2Plain(x.data(), n, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
}

void BM_getSpectrumGraph(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto x = sig::Noise(n, 1);
    std::vector<double> freq(n), amp(n);
    int count = 0;
    orvane::setSampleWindow(kWindow);
    for (auto _ : state) {
        orvane::getSpectrumGraph(x.data(), n, 8000.0, freq.data(), amp.data(), count);
        benchmark::DoNotOptimize(amp.data());
        benchmark::ClobberMemory();
    }
}

// FFTW on the already windowed signal: its time holds the transform alone.
void BM_FftwR2c(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const auto x = sig::Noise(n, 1);
    for (int i = 0; i < n; ++i)
        in[i] = sig::Weight(kWindow, n, i) * x[i];
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

// The same amplitude spectrum built on FFTW: window, transform, scale,
// magnitudes and frequencies.
void BM_FftwSpectrum(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const auto x = sig::Noise(n, 1);
    std::vector<double> w(n), freq(n), amp(n);
    for (int i = 0; i < n; ++i)
        w[i] = sig::Weight(kWindow, n, i);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            in[i] = w[i] * x[i];
        fftw_execute(plan);
        const double scale = 2.0 / n;
        for (int i = 0; i < n / 2; ++i) {
            const double re = out[i + 1][0] * scale, im = out[i + 1][1] * scale;
            freq[i] = (i + 1) * 8000.0 / n;
            amp[i] = std::sqrt(re * re + im * im);
        }
        benchmark::DoNotOptimize(amp.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

// Prints as usual and keeps each benchmark's fastest repetition: on a
// shared machine the minimum is the figure least disturbed by other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
};

double Min(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

// Each repetition runs at least this long (hundreds of transforms even at
// 4096 points); of several short repetitions, one is likely to run
// undisturbed on a shared machine.
constexpr double kMinSeconds = 0.05;
constexpr int kRepetitions = 5;

// Registered size by size, so that the library and FFTW run close together
// in time.
void RegisterBenchmarks()
{
    for (int n = 256; n <= 4096; n *= 2) {
        using Fn = void (*)(benchmark::State&);
        const std::pair<const char*, Fn> runs[] = {{"BM_FftwR2c", BM_FftwR2c},
                                                   {"BM_FftRadix2", BM_FftRadix2},
                                                   {"BM_getSpectrumGraph", BM_getSpectrumGraph},
                                                   {"BM_FftwSpectrum", BM_FftwSpectrum},
                                                   {"BM_FftRadix2Plain", BM_FftRadix2Plain}};
        for (auto [name, fn] : runs) {
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)
                ->MinTime(kMinSeconds)
                ->Repetitions(kRepetitions)
                ->ComputeStatistics("min", Min)
                ->ReportAggregatesOnly(true);
        }
    }
}

int main(int argc, char** argv)
{
    for (int n = 256; n <= 4096; n *= 2) {
        if (!SameAsPlainLoop(n)) {
            std::fprintf(stderr, "FftRadix2 differs from the plain loop at %d points\n", n);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    RegisterBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nTime against FFTW's real-input transform (planned once, FFTW_MEASURE), fastest of %d\n"
                "repetitions each, Hann window; 1.0 = as fast as FFTW. The last column compares\n"
                "getSpectrumGraph with the same spectrum (window, scale, magnitudes) built on FFTW.\n",
                kRepetitions);
    std::printf("%8s %12s %18s %12s %22s\n", "points", "FftRadix2", "getSpectrumGraph", "plain loop",
                "spectrum vs FFTW's");
    for (int n = 256; n <= 4096; n *= 2) {
        const std::string s = "/" + std::to_string(n);
        auto time = [&](const char* name) {
            const auto it = reporter.times.find(name + s);
            return it == reporter.times.end() ? 0.0 : it->second;
        };
        const double fftw = time("BM_FftwR2c"), fftwSpectrum = time("BM_FftwSpectrum");
        if (fftw <= 0 || fftwSpectrum <= 0)
            continue;
        std::printf("%8d %11.2fx %17.2fx %11.2fx %21.2fx\n", n, time("BM_FftRadix2") / fftw,
                    time("BM_getSpectrumGraph") / fftw, time("BM_FftRadix2Plain") / fftw,
                    time("BM_getSpectrumGraph") / fftwSpectrum);
    }
    benchmark::Shutdown();
    return 0;
}
