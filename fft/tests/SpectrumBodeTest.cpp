// Spectrum and Bode routines through the shared library, against FFTW and
// against a second-order system whose response is known exactly.

#include "Signals.h"
#include "orvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using Cx = std::complex<double>;

class Analysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvane::setSampleWindow(1);
        orvane::saveAnalyzedData("");
    }
    void TearDown() override { orvane::setSampleWindow(1); }

    std::vector<double> freq = std::vector<double>(4096, -1.0);
    std::vector<double> gain = std::vector<double>(4096, -1.0);
    std::vector<double> phase = std::vector<double>(4096, -1.0);
    int count = -1;

    int newBode(const std::vector<double>& data, int n, double fs)
    {
        return orvane::getNewBodeGraph(data.data(), n, fs, freq.data(), gain.data(), phase.data(), count);
    }
};

// Signal in the first half, reference in the second, 4096 samples each.
std::vector<double> Halves(const std::vector<double>& response, const std::vector<double>& reference)
{
    std::vector<double> d(response);
    d.insert(d.end(), reference.begin(), reference.end());
    return d;
}

// Second-order system, natural frequency wn (rad/s), damping z.
Cx SecondOrder(double f, double fn, double z)
{
    const double w = 2 * sig::kPi * f, wn = 2 * sig::kPi * fn;
    return wn * wn / Cx(wn * wn - w * w, 2 * z * wn * w);
}

} // namespace

TEST_F(Analysis, SpectrumMatchesFftwForEveryWindow)
{
    const double fs = 8000;
    for (int n : {256, 2048, 4096}) {
        for (int window : {1, 2, 3, 4}) {
            orvane::setSampleWindow(window);
            for (const auto& c : sig::Cases(n)) {
                std::vector<double> amp(n, 0.0), f(n, 0.0);
                ASSERT_EQ(orvane::getSpectrumGraph(c.x.data(), n, fs, f.data(), amp.data(), count), 0);
                ASSERT_EQ(count, n / 2);
                const auto ref = sig::Reference(c.x.data(), n, window);
                const double tol = 1e-12 * sig::SumAbs(c.x) * 2.0 / n + 1e-13;
                for (int i = 0; i < n / 2; ++i) {
                    ASSERT_NEAR(amp[i], std::abs(ref[i + 1]) * 2.0 / n, tol) << c.name << " n=" << n << " w=" << window << " i=" << i;
                    ASSERT_DOUBLE_EQ(f[i], (i + 1) * fs / n);
                }
            }
        }
    }
}

TEST_F(Analysis, SpectrumOfACosineAtBinTen)
{
    const auto x = sig::Cosine(4096, 10, 3.0);
    ASSERT_EQ(orvane::getSpectrumGraph(x.data(), 4096, 5000, freq.data(), gain.data(), count), 0);
    EXPECT_EQ(count, 2048);
    EXPECT_NEAR(gain[9], 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(freq[9], 10 * 5000.0 / 4096);
    EXPECT_NEAR(gain[8], 0.0, 1e-12);
}

TEST_F(Analysis, SpectrumRefusesBadArguments)
{
    const std::vector<double> x(4097, 1.0);
    struct Row {
        const double* samples;
        int n;
        double* f;
        double* a;
    };
    const Row rows[] = {
        {nullptr, 16, freq.data(), gain.data()}, {x.data(), 16, nullptr, gain.data()},
        {x.data(), 16, freq.data(), nullptr},    {x.data(), 0, freq.data(), gain.data()},
        {x.data(), -1, freq.data(), gain.data()}, {x.data(), 4097, freq.data(), gain.data()},
        // Lengths that are not a power of two have no spectrum here.
        {x.data(), 1000, freq.data(), gain.data()}, {x.data(), 3, freq.data(), gain.data()},
        {x.data(), 4095, freq.data(), gain.data()},
    };
    for (const Row& r : rows) {
        count = -1;
        EXPECT_EQ(orvane::getSpectrumGraph(r.samples, r.n, 1000, r.f, r.a, count), 5) << r.n;
        EXPECT_EQ(count, -1);
        EXPECT_EQ(freq[0], -1.0);
    }
}

TEST_F(Analysis, SpectrumRefusesSamplesThatAreNotFinite)
{
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        for (int at : {0, 17, 255}) {
            auto x = sig::Cosine(256, 10, 3.0);
            x[at] = bad;
            count = -1;
            EXPECT_EQ(orvane::getSpectrumGraph(x.data(), 256, 1000, freq.data(), gain.data(), count), 5)
                << bad << " at " << at;
            EXPECT_EQ(count, -1);
        }
    }
    // Powers of two down to one sample are still analysed.
    for (int n : {1, 2, 4, 8, 4096}) {
        const auto x = sig::Cosine(n, n / 4, 1.0);
        EXPECT_EQ(orvane::getSpectrumGraph(x.data(), n, 1000, freq.data(), gain.data(), count), 0) << n;
        EXPECT_EQ(count, n / 2);
    }
}

TEST_F(Analysis, BodeNeedsAFreshAmplitudeEveryCall)
{
    const auto x = sig::Noise(4096, 7);
    const auto data = Halves(x, x);
    EXPECT_EQ(newBode(data, 8192, 8000), 6);
    EXPECT_EQ(count, -1) << "an unarmed call changes nothing";

    orvane::setSpeedAmplitude(10.0);
    EXPECT_EQ(newBode(data, 8192, 8000), 0);
    EXPECT_EQ(newBode(data, 8192, 8000), 6);

    // A refused call still uses the arming up.
    for (int n : {0, 8193}) {
        orvane::setSpeedAmplitude(10.0);
        EXPECT_EQ(newBode(data, n, 8000), 5) << n;
        EXPECT_EQ(newBode(data, 8192, 8000), 6) << n;
    }

    // The array form arms only with a sensible length.
    const double a[] = {3.0};
    EXPECT_EQ(orvane::setSpeedAmplitude(nullptr, 1), 5);
    EXPECT_EQ(orvane::setSpeedAmplitude(a, 0), 5);
    EXPECT_EQ(orvane::setSpeedAmplitude(a, 4097), 5);
    EXPECT_EQ(newBode(data, 8192, 8000), 6);
    EXPECT_EQ(orvane::setSpeedAmplitude(a, 1), 0);
    EXPECT_EQ(newBode(data, 8192, 8000), 0);
}

TEST_F(Analysis, BodeRefusesSamplesThatAreNotFinite)
{
    const auto x = sig::Noise(4096, 3);
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        // In either half, at its first and last sample.
        for (int at : {0, 4095, 4096, 8191}) {
            auto data = Halves(x, x);
            data[size_t(at)] = bad;
            count = -1;
            orvane::setSpeedAmplitude(10.0);
            EXPECT_EQ(newBode(data, 8192, 8000), 5) << bad << " at " << at;
            EXPECT_EQ(count, -1) << "nothing is written";
            EXPECT_EQ(gain[0], -1.0);
            EXPECT_EQ(newBode(Halves(x, x), 8192, 8000), 6) << "the refusal used the arming up";
        }
    }
}

TEST_F(Analysis, IdenticalHalvesGiveZeroGainAndPhaseUnderAnyWindow)
{
    const auto x = sig::Add(sig::Noise(4096, 3), sig::Cosine(4096, 100, 2.0));
    for (int window : {1, 3}) {
        orvane::setSampleWindow(window);
        orvane::setSpeedAmplitude(1.0);
        ASSERT_EQ(newBode(Halves(x, x), 8192, 8000), 0);
        EXPECT_EQ(count, 2048);
        for (int i = 0; i < 2048; ++i) {
            ASSERT_EQ(gain[i], 0.0) << i;
            ASSERT_EQ(phase[i], 0.0) << i;
            ASSERT_DOUBLE_EQ(freq[i], (i + 1) * 8000.0 / 4096);
        }
    }
}

TEST_F(Analysis, PhaseIsWrappedOnlyAbove90Degrees)
{
    const double rad = 100.0 * sig::kPi / 180.0;
    const auto ref = sig::Cosine(4096, 50, 1.0);
    struct Row {
        double shift;
        double expected;
    };
    for (const Row r : {Row{-rad, -100.0}, Row{+rad, -260.0}, Row{0.5, 0.5 * 180 / sig::kPi}}) {
        // Other bins hold a little of the reference so that none is zero.
        const auto resp = sig::Add(sig::Cosine(4096, 50, 0.5, r.shift), sig::Noise(4096, 5, 1e-6));
        orvane::setSpeedAmplitude(1.0);
        ASSERT_EQ(newBode(Halves(resp, sig::Add(ref, sig::Noise(4096, 6, 1e-6))), 8192, 8000), 0);
        EXPECT_NEAR(phase[49], r.expected, 1e-4) << r.shift;
        EXPECT_NEAR(gain[49], 20 * std::log10(0.5), 1e-4);
    }
}

TEST_F(Analysis, ZeroReferenceStopsAtTheFirstBin)
{
    const auto data = Halves(sig::Noise(4096, 1), std::vector<double>(4096, 0.0));
    orvane::setSpeedAmplitude(1.0);
    EXPECT_EQ(newBode(data, 8192, 8000), 5);
    EXPECT_EQ(count, 2048);
    EXPECT_DOUBLE_EQ(freq[0], 8000.0 / 4096); // written before the check
    EXPECT_EQ(gain[0], -1.0);
}

// A multisine through a known second-order system: at every excited bin the
// library's gain and phase are those of the system, and at every bin they
// agree with FFTW's spectra of the same halves.
TEST_F(Analysis, BodeOfASecondOrderSystem)
{
    const int N = 4096;
    const double fs = 8000, fn = 600, zeta = 0.05;
    std::vector<double> ref(N, 0.0), resp(N, 0.0);
    std::vector<int> excited;
    for (int k = 2; k < 2000; k += 7) {
        excited.push_back(k);
        const double ph = 0.37 * k * k;
        const Cx H = SecondOrder(k * fs / N, fn, zeta);
        for (int i = 0; i < N; ++i) {
            ref[i] += std::cos(2 * sig::kPi * k * i / N + ph);
            resp[i] += std::abs(H) * std::cos(2 * sig::kPi * k * i / N + ph + std::arg(H));
        }
    }
    // Broadband floor so that no bin is exactly zero.
    ref = sig::Add(ref, sig::Noise(N, 11, 1e-3));
    resp = sig::Add(resp, sig::Noise(N, 12, 1e-3));

    orvane::setSpeedAmplitude(1.0);
    ASSERT_EQ(newBode(Halves(resp, ref), 8192, fs), 0);

    for (int k : excited) {
        const Cx H = SecondOrder(k * fs / N, fn, zeta);
        EXPECT_NEAR(gain[k - 1], 20 * std::log10(std::abs(H)), 0.05) << k;
        EXPECT_NEAR(sig::AngleDiff(phase[k - 1], std::arg(H) * 180 / sig::kPi), 0.0, 0.5) << k;
    }

    const auto X1 = sig::Reference(resp.data(), N, 1);
    const auto X2 = sig::Reference(ref.data(), N, 1);
    for (int k = 1; k <= 2048; ++k) {
        const double g = 20 * std::log10(std::abs(X1[k]) / std::abs(X2[k]));
        double p = (std::arg(X1[k]) - std::arg(X2[k])) * 180 / sig::kPi;
        ASSERT_NEAR(gain[k - 1], g, 1e-6) << k;
        ASSERT_NEAR(sig::AngleDiff(phase[k - 1], p), 0.0, 1e-5) << k;
        ASSERT_TRUE(phase[k - 1] > -360.0 && phase[k - 1] <= 90.0) << phase[k - 1];
    }
}

TEST_F(Analysis, OldBodeSelectsItsExcitationByTheTruncatedRate)
{
    std::vector<double> data = sig::Noise(4096, 9);
    struct Row {
        double fs;
        int result, count;
    };
    const Row rows[] = {{4000.9, 0, 512}, {5000, 0, 512},  {6000, 0, 1024}, {8000, 0, 1024},
                        {10000, 0, 2048}, {12000, 0, 2048}, {16000.5, 0, 2048}, {7000, 5, -1},
                        {3999.9, 5, -1},  {-4000, 5, -1}, {std::numeric_limits<double>::quiet_NaN(), 5, -1},
                        {1e300, 5, -1}};
    for (const Row& r : rows) {
        count = -1;
        orvane::setSpeedAmplitude(1.0);
        EXPECT_EQ(orvane::getBodeGraph(data.data(), r.count > 0 ? 2 * r.count : 1024, r.fs, freq.data(),
                                       gain.data(), phase.data(), count),
                  r.result)
            << r.fs;
        EXPECT_EQ(count, r.count) << r.fs;
        for (int i = 0; i < r.count; ++i)
            ASSERT_TRUE(phase[i] >= -180.0 && phase[i] < 180.0) << r.fs << " " << phase[i];
    }
    orvane::setSpeedAmplitude(1.0);
    EXPECT_EQ(orvane::getBodeGraph(data.data(), 4097, 4000, freq.data(), gain.data(), phase.data(), count), 5);
    EXPECT_EQ(orvane::getBodeGraph(data.data(), 1024, 4000, freq.data(), gain.data(), phase.data(), count), 6);
}

TEST_F(Analysis, OldBodeGainIsAgainstTheAmplitude)
{
    // A cosine of amplitude 4 at bin 20 of 1024 samples, excitation
    // amplitude 2: +6.02 dB at that bin; amplitude 0 gives +infinity.
    const auto x = sig::Cosine(1024, 20, 4.0);
    orvane::setSpeedAmplitude(2.0);
    ASSERT_EQ(orvane::getBodeGraph(x.data(), 1024, 4000, freq.data(), gain.data(), phase.data(), count), 0);
    EXPECT_NEAR(gain[19], 20 * std::log10(2.0), 1e-9);
    EXPECT_DOUBLE_EQ(freq[19], 20 * 4000.0 / 1024);

    orvane::setSpeedAmplitude(0.0);
    ASSERT_EQ(orvane::getBodeGraph(x.data(), 1024, 4000, freq.data(), gain.data(), phase.data(), count), 0);
    EXPECT_EQ(gain[19], std::numeric_limits<double>::infinity());
}

TEST(AnalysisProbes, ProbesAndLoadState)
{
    EXPECT_EQ(fnorvane(), 42);
    EXPECT_EQ(fnorvane(), 42);
    EXPECT_EQ(norvane, 0);
}
