// Open-loop characteristics, the Bode check and smoothing through the
// shared library.

#include "Signals.h"
#include "orvane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kBlock = 4096;

class OpenLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvane::setSampleWindow(1);
        orvane::saveAnalyzedData("");
    }

    // Five blocks of 4096 samples.
    std::vector<double> data = std::vector<double>(5 * kBlock, 0.0);
    std::vector<double> out[9] = {};
    int count = -7;

    void setChannel(int c, const std::vector<double>& x)
    {
        std::copy(x.begin(), x.end(), data.begin() + (c - 1) * kBlock);
    }

    int run(int n, double fs, bool stageOutputs = true)
    {
        for (auto& o : out)
            o.assign(kBlock, -999.0);
        auto p = [&](int i) { return stageOutputs ? out[i].data() : nullptr; };
        return orvane::getOpenLoopFC(data.data(), n, fs, out[0].data(), p(1), p(2), p(3), p(4), p(5),
                                     p(6), out[7].data(), out[8].data(), count);
    }
};

} // namespace

TEST_F(OpenLoop, StagesAndSumAgainstFftw)
{
    // Each channel: the same broadband signal through a different delay
    // and gain, so every stage has a known gain and a linear phase.
    const auto base = sig::Noise(kBlock, 21);
    const double g[6] = {0, 1.0, 2.0, 0.5, 1.5, 3.0};
    for (int c = 1; c <= 5; ++c) {
        std::vector<double> x(kBlock);
        for (int i = 0; i < kBlock; ++i)
            x[i] = g[c] * base[(i + kBlock - c) % kBlock]; // circular delay of c samples
        setChannel(c, x);
    }
    const double fs = 10000;
    ASSERT_EQ(run(20480, fs), 0);
    ASSERT_EQ(count, 2048);

    std::vector<std::vector<std::complex<double>>> X(6);
    for (int c = 1; c <= 5; ++c)
        X[c] = sig::Reference(data.data() + (c - 1) * kBlock, kBlock, 1);
    for (int k = 1; k <= 2048; ++k) {
        const int i = k - 1;
        auto G = [&](int a, int b) { return 20 * std::log10(std::abs(X[a][k]) / std::abs(X[b][k])); };
        auto Q = [&](int a, int b) { return (std::arg(X[a][k]) - std::arg(X[b][k])) * 180 / sig::kPi; };
        ASSERT_DOUBLE_EQ(out[0][i], k * fs / 4096);
        ASSERT_NEAR(out[1][i], G(2, 1), 1e-9);
        ASSERT_NEAR(out[3][i], G(3, 2), 1e-9);
        ASSERT_NEAR(out[5][i], G(5, 4), 1e-9);
        ASSERT_NEAR(out[1][i], 20 * std::log10(2.0), 1e-9);
        // Phases are differences of atan2 values: not wrapped.
        ASSERT_NEAR(out[2][i], Q(2, 1), 1e-7) << k;
        ASSERT_NEAR(out[4][i], Q(3, 2), 1e-7) << k;
        ASSERT_NEAR(out[6][i], Q(5, 4), 1e-7) << k;
        ASSERT_TRUE(out[2][i] > -360 && out[2][i] < 360);
        ASSERT_NEAR(out[7][i], out[1][i] + out[3][i] + out[5][i], 1e-12);
        ASSERT_NEAR(out[8][i], out[2][i] + out[4][i] + out[6][i], 1e-12);
    }
}

TEST_F(OpenLoop, LengthDecidesSamplesPerChannel)
{
    for (int c = 1; c <= 5; ++c)
        setChannel(c, sig::Noise(kBlock, 30 + c));

    ASSERT_EQ(run(10240, 8000), 0);
    EXPECT_EQ(count, 1024);
    EXPECT_DOUBLE_EQ(out[0][0], 8000.0 / 2048);
    EXPECT_DOUBLE_EQ(out[0][1023], 1024 * 8000.0 / 2048);
    // Only the first 2048 samples of each block count.
    const auto ref1 = sig::Reference(data.data(), 2048, 1);
    const auto ref2 = sig::Reference(data.data() + kBlock, 2048, 1);
    EXPECT_NEAR(out[1][99], 20 * std::log10(std::abs(ref2[100]) / std::abs(ref1[100])), 1e-9);

    EXPECT_EQ(run(20481, 8000), 5);
    for (int n : {0, 1, 4, -4}) {
        count = -7;
        EXPECT_EQ(run(n, 8000), 4) << n;
        EXPECT_EQ(count, -7) << n;
    }
    for (int n : {-5, -100}) {
        EXPECT_EQ(run(n, 8000), 0) << n;
        EXPECT_LE(count, 0) << n;
        EXPECT_EQ(out[7][0], -999.0) << n;
    }
}

TEST_F(OpenLoop, IdenticalChannelsAndOptionalOutputs)
{
    const auto x = sig::Noise(kBlock, 40);
    for (int c = 1; c <= 5; ++c)
        setChannel(c, x);
    ASSERT_EQ(run(20480, 8000), 0);
    for (int i = 0; i < count; ++i) {
        for (int o = 1; o <= 8; ++o)
            ASSERT_EQ(out[o][i], 0.0) << o << " " << i;
    }
    ASSERT_EQ(run(20480, 8000, false), 0);
    EXPECT_EQ(out[7][5], 0.0);
    EXPECT_EQ(out[1][5], -999.0);
}

TEST_F(OpenLoop, SilentChannels)
{
    for (int silent = 1; silent <= 5; ++silent) {
        for (int c = 1; c <= 5; ++c)
            setChannel(c, c == silent ? std::vector<double>(kBlock, 0.0) : sig::Noise(kBlock, 50 + c));
        const int r = run(20480, 8000);
        if (silent == 1 || silent == 2 || silent == 4) {
            EXPECT_EQ(r, 2) << silent;
        } else if (silent == 3) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(out[3][10], -std::numeric_limits<double>::infinity());
            EXPECT_EQ(out[7][10], -std::numeric_limits<double>::infinity());
            EXPECT_TRUE(std::isfinite(out[1][10]));
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(out[5][10], -std::numeric_limits<double>::infinity());
        }
    }
}

TEST_F(OpenLoop, RequiredBuffers)
{
    std::vector<double> o(kBlock);
    double* f = o.data();
    EXPECT_EQ(orvane::getOpenLoopFC(nullptr, 20480, 1, f, f, f, f, f, f, f, f, f, count), 5);
    EXPECT_EQ(orvane::getOpenLoopFC(data.data(), 20480, 1, nullptr, f, f, f, f, f, f, f, f, count), 5);
    EXPECT_EQ(orvane::getOpenLoopFC(data.data(), 20480, 1, f, f, f, f, f, f, f, nullptr, f, count), 5);
    EXPECT_EQ(orvane::getOpenLoopFC(data.data(), 20480, 1, f, f, f, f, f, f, f, f, nullptr, count), 5);
}

TEST(CheckBodeGraph, Verdicts)
{
    struct Row {
        const char* name;
        std::vector<double> ch1, ch2;
        int verdict;
    };
    std::vector<double> impulse(2048, 0.0);
    impulse[0] = 1.0;
    // Low band: bins 2..21, high band: bins 513..1024.
    auto tones = [](double lowAmp, double highAmp) {
        std::vector<double> x = sig::Noise(2048, 77, 1e-4);
        for (int k = 2; k <= 21; ++k)
            x = sig::Add(x, sig::Cosine(2048, k, lowAmp, 0.1 * k));
        for (int k = 513; k < 1024; ++k)
            x = sig::Add(x, sig::Cosine(2048, k, highAmp, 0.3 * k));
        return x;
    };
    const Row rows[] = {
        {"flat, identical", impulse, impulse, 0},
        {"channel 1 rises", tones(0.01, 1.0), impulse, 1},
        {"channel 2 falls by more than 10 dB", impulse, tones(1.0, 0.1), 2},
        {"channel 2 falls by less", impulse, tones(1.0, 0.5), 0},
    };
    for (const Row& r : rows) {
        std::vector<double> data(r.ch1);
        data.insert(data.end(), r.ch2.begin(), r.ch2.end());
        int verdict = -1;
        double l1 = 0, h1 = 0, l2 = 0, h2 = 0;
        ASSERT_EQ(orvane::checkBodeGraph(data.data(), 0, verdict, l1, h1, l2, h2), 0) << r.name;
        EXPECT_EQ(verdict, r.verdict) << r.name << " " << l1 << " " << h1 << " " << l2 << " " << h2;
    }
    // Impulse levels: |X| = 1/1024 in every bin.
    std::vector<double> data(impulse);
    data.insert(data.end(), impulse.begin(), impulse.end());
    int verdict;
    double l1, h1, l2, h2;
    ASSERT_EQ(orvane::checkBodeGraph(data.data(), 0, verdict, l1, h1, l2, h2), 0);
    EXPECT_NEAR(l1, -20 * std::log10(1024.0), 1e-9);
    EXPECT_NEAR(h2, -20 * std::log10(1024.0), 1e-9);
    // A silent channel: levels of -infinity, not NaN.
    std::fill(data.begin() + 2048, data.end(), 0.0);
    ASSERT_EQ(orvane::checkBodeGraph(data.data(), 0, verdict, l1, h1, l2, h2), 0);
    EXPECT_EQ(l2, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(h2, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(verdict, 0);

    EXPECT_EQ(orvane::checkBodeGraph(nullptr, 0, verdict, l1, h1, l2, h2), 5);
}

TEST(Smooth, RelativeBandAroundEveryPoint)
{
    // Points 10 Hz apart from 10 to 1000 Hz, values that show who took part.
    std::vector<double> f, v, p;
    for (int i = 1; i <= 100; ++i) {
        f.push_back(10.0 * i);
        v.push_back(i * i);
        p.push_back(-i);
    }
    const int n = static_cast<int>(f.size());
    std::vector<double> out(n), gOut(n), pOut(n);
    ASSERT_EQ(orvane::smooth(f.data(), v.data(), out.data(), n, 1.0), 0);
    EXPECT_DOUBLE_EQ(out[99], (99.0 * 99 + 100.0 * 100) / 2); // 990 and 1000 (1010 absent)
    EXPECT_DOUBLE_EQ(out[98], 99.0 * 99); // 990 alone: 980 and 1000 lie outside 980.1 .. 999.9
    EXPECT_DOUBLE_EQ(out[9], 100.0); // 100 Hz alone
    // 5%: 400 Hz takes 380 .. 420.
    ASSERT_EQ(orvane::smooth(f.data(), v.data(), out.data(), n, 5.0), 0);
    EXPECT_DOUBLE_EQ(out[39], (38.0 * 38 + 39.0 * 39 + 40.0 * 40 + 41.0 * 41 + 42.0 * 42) / 5);

    ASSERT_EQ(orvane::smooth(f.data(), v.data(), p.data(), n, 5.0, gOut.data(), pOut.data()), 0);
    EXPECT_DOUBLE_EQ(gOut[39], out[39]);
    EXPECT_DOUBLE_EQ(pOut[39], -40.0);

    for (double percent : {0.0, -1.0, 1e-10, std::numeric_limits<double>::quiet_NaN()}) {
        ASSERT_EQ(orvane::smooth(f.data(), v.data(), out.data(), n, percent), 0);
        EXPECT_EQ(out, v) << percent;
        ASSERT_EQ(orvane::smooth(f.data(), v.data(), p.data(), n, percent, gOut.data(), pOut.data()), 0);
        EXPECT_EQ(gOut, v);
        EXPECT_EQ(pOut, p);
    }

    EXPECT_EQ(orvane::smooth(nullptr, v.data(), out.data(), n, 1.0), 5);
    EXPECT_EQ(orvane::smooth(f.data(), nullptr, out.data(), n, 1.0), 5);
    EXPECT_EQ(orvane::smooth(f.data(), v.data(), nullptr, n, 1.0), 5);
    EXPECT_EQ(orvane::smooth(f.data(), v.data(), p.data(), n, 1.0, nullptr, pOut.data()), 5);
    EXPECT_EQ(orvane::smooth(f.data(), v.data(), nullptr, n, 1.0, gOut.data(), pOut.data()), 5);
}

TEST(Smooth, EveryFrequencyOrderGivesTheFullPassResult)
{
    // The band of each point summed over every point, in index order.
    auto fullPass = [](const std::vector<double>& f, const std::vector<double>& v, double percent) {
        std::vector<double> out(v);
        for (size_t i = 0; i < f.size(); ++i) {
            const double lo = f[i] - percent * f[i] / 100.0, hi = f[i] + percent * f[i] / 100.0;
            double sum = 0.0;
            int used = 0;
            for (size_t j = 0; j < f.size(); ++j)
                if (lo <= f[j] && f[j] <= hi) {
                    sum += v[j];
                    ++used;
                }
            if (used > 0)
                out[i] = sum / used;
        }
        return out;
    };
    std::vector<double> ascending, repeated, shuffled, withNan, values;
    for (int k = 1; k <= 2048; ++k) {
        ascending.push_back(k * 8000.0 / 4096);
        repeated.push_back(std::floor(k / 3.0) + 1.0);
        shuffled.push_back(((k * 733) % 2048 + 1) * 1.5);
        withNan.push_back(k == 700 ? std::numeric_limits<double>::quiet_NaN() : k * 2.0);
        values.push_back(std::sin(k * 0.37) * 10.0 + k * 1e-3);
    }
    for (const auto* f : {&ascending, &repeated, &shuffled, &withNan}) {
        const int n = static_cast<int>(f->size());
        std::vector<double> out(n), gOut(n), pOut(n);
        for (double percent : {1.0, 7.5}) {
            ASSERT_EQ(orvane::smooth(f->data(), values.data(), out.data(), n, percent), 0);
            const auto expected = fullPass(*f, values, percent);
            for (int i = 0; i < n; ++i)
                if (!std::isnan(expected[i]))
                    ASSERT_EQ(expected[i], out[i]) << i;
            ASSERT_EQ(orvane::smooth(f->data(), values.data(), values.data(), n, percent, gOut.data(), pOut.data()), 0);
            for (int i = 0; i < n; ++i)
                if (!std::isnan(expected[i]))
                    ASSERT_EQ(expected[i], gOut[i]) << i;
        }
    }
}
