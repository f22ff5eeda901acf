// The transform and the windows, reached through the static build of the
// library.

#include "AnalysisState.h"
#include "FftCore.h"
#include "ReferenceExcitation.h"
#include "Signals.h"
#include "orvane.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace orvane;

namespace {

struct Spectrum {
    std::vector<double> re = std::vector<double>(kSpectrumSize, 0.0);
    std::vector<double> im = std::vector<double>(kSpectrumSize, 0.0);
};

Spectrum Transform(const std::vector<double>& x, int window, bool plain = false)
{
    setSampleWindow(window);
    Spectrum s;
    const int r = plain ? FftRadix2Plain(x.data(), static_cast<int>(x.size()), s.re.data(), s.im.data())
                        : FftRadix2(x.data(), static_cast<int>(x.size()), s.re.data(), s.im.data());
    EXPECT_EQ(r, 0);
    return s;
}

class FftCore : public ::testing::Test {
protected:
    void TearDown() override { setSampleWindow(1); }
};

} // namespace

// The fast transform must give exactly the numbers of the plain loop, for
// every window and every size it handles itself (the powers of two from 8),
// also when sizes and windows change between calls (cached tables).
TEST_F(FftCore, FastTransformEqualsThePlainLoopExactly)
{
    const int sizes[] = {4096, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 256, 16};
    int seed = 1;
    for (int n : sizes) {
        for (int window : {1, 2, 3, 4, 0, 7}) {
            const auto x = sig::Noise(n, static_cast<unsigned>(seed++));
            const Spectrum fast = Transform(x, window);
            const Spectrum plain = Transform(x, window, true);
            for (int k = 0; k <= n; ++k) {
                ASSERT_EQ(fast.re[k], plain.re[k]) << "n=" << n << " window=" << window << " k=" << k;
                ASSERT_EQ(fast.im[k], plain.im[k]) << "n=" << n << " window=" << window << " k=" << k;
            }
        }
    }
}

// The powers of two below 8 go to the plain loop: they must be the discrete
// Fourier transform of the windowed samples, computed here term by term.
TEST_F(FftCore, SmallPowersOfTwoAreTheDiscreteFourierTransform)
{
    int seed = 100;
    for (int n : {1, 2, 4}) {
        for (int window : {1, 2, 3, 4}) {
            const auto x = sig::Noise(n, static_cast<unsigned>(seed++));
            const Spectrum s = Transform(x, window);
            for (int k = 0; k < n; ++k) {
                long double re = 0, im = 0;
                for (int m = 0; m < n; ++m) {
                    const long double w = ApplyWindow(window, x[m], n, m);
                    const long double a = -2.0L * 3.14159265358979323846264338L * k * m / n;
                    re += w * std::cos(a);
                    im += w * std::sin(a);
                }
                const double tol = 1e-13 * (sig::SumAbs(x) + 1.0);
                EXPECT_NEAR(s.re[k], static_cast<double>(re), tol) << "n=" << n << " window=" << window << " k=" << k;
                EXPECT_NEAR(s.im[k], static_cast<double>(im), tol) << "n=" << n << " window=" << window << " k=" << k;
            }
        }
    }
}

TEST_F(FftCore, AgreesWithFftwOnWindowedSignals)
{
    for (int n : {256, 1024, 4096}) {
        for (int window : {1, 2, 3, 4}) {
            for (const auto& c : sig::Cases(n)) {
                const Spectrum s = Transform(c.x, window);
                const auto ref = sig::Reference(c.x.data(), n, window);
                const double tol = 1e-12 * sig::SumAbs(c.x) + 1e-12;
                for (int k = 0; k <= n / 2; ++k) {
                    ASSERT_NEAR(s.re[k], ref[k].real(), tol) << c.name << " n=" << n << " w=" << window << " k=" << k;
                    ASSERT_NEAR(s.im[k], ref[k].imag(), tol) << c.name << " n=" << n << " w=" << window << " k=" << k;
                }
            }
        }
    }
}

TEST_F(FftCore, SmallAndDegenerateCounts)
{
    Spectrum s;
    s.re[0] = 7.0; // left as the caller had it
    const double x[] = {2.5};
    EXPECT_EQ(FftRadix2(x, 0, s.re.data(), s.im.data()), 4);
    EXPECT_EQ(s.re[0], 7.0);

    s = Spectrum();
    setSampleWindow(3);
    EXPECT_EQ(FftRadix2(x, 1, s.re.data(), s.im.data()), 0);
    EXPECT_DOUBLE_EQ(s.re[0], 0.08 * 2.5); // Hamming weight at k = 0
    EXPECT_EQ(s.re[1], 0.0);
    EXPECT_EQ(s.im[0], 0.0);

    EXPECT_EQ(FftRadix2(x, -3, s.re.data(), s.im.data()), 0);
}

TEST_F(FftCore, ImpulseGivesAFlatSpectrumExceptUnderHann)
{
    std::vector<double> impulse(64, 0.0);
    impulse[0] = 1.0;
    const Spectrum rect = Transform(impulse, 1);
    const Spectrum hann = Transform(impulse, 2);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(rect.re[k], 1.0) << k;
        EXPECT_EQ(rect.im[k], 0.0) << k;
        EXPECT_EQ(hann.re[k], 0.0) << k;
        EXPECT_EQ(hann.im[k], 0.0) << k;
    }
}

TEST_F(FftCore, CosineAtABinCentre)
{
    const Spectrum s = Transform(sig::Cosine(4096, 37, 2.0), 1);
    EXPECT_NEAR(std::hypot(s.re[37], s.im[37]), 2.0 * 4096 / 2, 1e-9);
    EXPECT_NEAR(std::hypot(s.re[36], s.im[36]), 0.0, 1e-9);
}

TEST_F(FftCore, WindowWeights)
{
    struct Row {
        int window, N;
        std::vector<double> weights;
    };
    const Row rows[] = {
        {4, 4, {0, 0.5, 0.75, 0.25}},
        {4, 5, {1.0 / 3, 2.0 / 3, 1, 2.0 / 3, 1.0 / 3}},
        {2, 4, {0, 0.5, 1, 0.5}},           // periodic Hann: N in the denominator
        {3, 4, {0.08, 0.54, 1.0, 0.54}},
        {0, 3, {1, 1, 1}},
        {5, 3, {1, 1, 1}},
        {-1, 3, {1, 1, 1}},
    };
    for (const Row& r : rows) {
        for (int k = 0; k < r.N; ++k)
            EXPECT_NEAR(ApplyWindow(r.window, 2.0, r.N, k), 2.0 * r.weights[k], 1e-15)
                << "window " << r.window << " N " << r.N << " k " << k;
    }
}

TEST_F(FftCore, WindowWeightBelongsToTheSourceIndex)
{
    // With a window, bit-reversed slot i holds sample a = reverse(i) weighed
    // by the weight of a.
    setSampleWindow(4);
    const double x[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double re[8];
    WindowBitReverse(x, 8, 3, re);
    const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(re[i], WindowTriangular(x[order[i]], 8, order[i])) << i;
}

TEST(FftHelpers, NearZeroAndRounding)
{
    EXPECT_TRUE(IsNearZero(1e-9));
    EXPECT_TRUE(IsNearZero(-1e-9));
    EXPECT_FALSE(IsNearZero(1.1e-9));
    EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3.0);
    EXPECT_EQ(RoundHalfAwayFromZero(2.49), 2.0);
}

TEST(ReferenceExcitation, TablesFollowTheirFormula)
{
    struct Row {
        int rate, points;
        double first[3];
    };
    const Row rows[] = {
        {4000, 512, {3.0138, 6.0236, 0.0293}},   {5000, 512, {4.8523, 1.0743, 5.8774}},
        {6000, 1024, {2.5297, 3.3333, 0.0603}},  {8000, 1024, {4.6084, 3.2595, 5.6285}},
        {10000, 2048, {4.8967, 3.8809, 4.0793}}, {12000, 2048, {5.9698, 1.4523, 3.8129}},
        {16000, 2048, {1.4523, 3.8129, 3.0535}},
    };
    for (const Row& r : rows) {
        const ReferenceExcitation* e = FindReferenceExcitation(r.rate);
        ASSERT_NE(e, nullptr) << r.rate;
        ASSERT_EQ(e->points, r.points);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(e->phases[k], r.first[k]);
        for (int k = 0; k < r.points; ++k)
            ASSERT_TRUE(e->phases[k] >= 0 && e->phases[k] < 2 * sig::kPi) << k;
        // Every 7th sample recomputed in long double: the same integer but
        // where the sum lies within a hair of one.
        const int P = r.points;
        for (int m = 0; m < 2 * P; m += 7) {
            long double sum = 0;
            for (int k = 1; k <= P; ++k)
                sum += 20.0L * std::cos(2.0L * 3.14159265358979323846264338L * k * (m + 1) / (2 * P) + e->phases[k - 1]);
            const long double frac = sum - std::floor(sum);
            if (frac < 0.003L || frac > 0.997L)
                continue;
            ASSERT_EQ(e->sequence[m], static_cast<double>(std::floor(sum))) << r.rate << " m=" << m;
        }
    }
    EXPECT_EQ(FindReferenceExcitation(7000), nullptr);
}

// The excitations are constant data of the library, in a read-only mapping:
// nothing is computed when a Bode analysis first needs one.
TEST(ReferenceExcitation, TablesAreConstantData)
{
    for (int rate : {4000, 5000, 6000, 8000, 10000, 12000, 16000}) {
        const ReferenceExcitation* e = FindReferenceExcitation(rate);
        ASSERT_NE(e, nullptr);
        for (const void* address : {static_cast<const void*>(e), static_cast<const void*>(e->phases),
                                    static_cast<const void*>(e->sequence)}) {
            const auto at = reinterpret_cast<std::uintptr_t>(address);
            std::ifstream maps("/proc/self/maps");
            std::string line, perms;
            while (std::getline(maps, line)) {
                std::uintptr_t lo = 0, hi = 0;
                char p[8] = {};
                if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &lo, &hi, p) == 3 && at >= lo && at < hi)
                    perms = p;
            }
            EXPECT_EQ(perms.substr(0, 2), "r-") << rate << " at " << address;
        }
    }
}

TEST(ReferenceExcitation, OldBodeOfTheExcitationItselfHasZeroPhase)
{
    setSampleWindow(1);
    for (int rate : {4000, 6000, 16000}) {
        const ReferenceExcitation* e = FindReferenceExcitation(rate);
        ASSERT_NE(e, nullptr);
        const int P = e->points;
        std::vector<double> f(P), g(P), p(P);
        int count = 0;
        setSpeedAmplitude(20.0);
        ASSERT_EQ(getBodeGraph(e->sequence, 2 * P, rate, f.data(), g.data(), p.data(), count), 0);
        ASSERT_EQ(count, P);
        const auto X = sig::Reference(e->sequence, 2 * P, 1);
        for (int i = 0; i < P - 1; ++i) {
            ASSERT_EQ(p[i], 0.0) << rate << " " << i;
            ASSERT_NEAR(g[i], 20 * std::log10(std::abs(X[i + 1]) * 2.0 / (2 * P) / 20.0), 1e-9) << i;
        }
        // Each harmonic has amplitude 20, so the excitation measures about
        // 0 dB against an amplitude of 20 (the rounding down adds a little).
        EXPECT_NEAR(g[P / 2], 0.0, 0.5);
    }
}
