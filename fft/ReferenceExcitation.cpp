#include "ReferenceExcitation.h"

#include <cmath>
#include <cstdint>

namespace orvane {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr int kMaxPoints = 2048;

struct RateSpec {
    int sampleRate;
    int points;
    double firstPhases[3];
};

constexpr RateSpec kRates[] = {
    {4000, 512, {3.0138, 6.0236, 0.0293}},
    {5000, 512, {4.8523, 1.0743, 5.8774}},
    {6000, 1024, {2.5297, 3.3333, 0.0603}},
    {8000, 1024, {4.6084, 3.2595, 5.6285}},
    {10000, 2048, {4.8967, 3.8809, 4.0793}},
    {12000, 2048, {5.9698, 1.4523, 3.8129}},
    {16000, 2048, {1.4523, 3.8129, 3.0535}},
};
constexpr int kRateCount = sizeof kRates / sizeof kRates[0];

// Phases after the first three: a fixed pseudo-random sequence per rate
// (splitmix64 seeded with the rate), uniform in [0, 2*pi).
std::uint64_t NextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct Tables {
    double phases[kRateCount][kMaxPoints];
    double sequences[kRateCount][2 * kMaxPoints];
    ReferenceExcitation excitations[kRateCount];
    bool built[kRateCount] = {};
};

Tables g_tables;

void Build(int r)
{
    const RateSpec& spec = kRates[r];
    const int P = spec.points;
    double* phi = g_tables.phases[r];
    std::uint64_t seed = static_cast<std::uint64_t>(spec.sampleRate);
    for (int k = 0; k < P; ++k) {
        if (k < 3)
            phi[k] = spec.firstPhases[k];
        else
            phi[k] = static_cast<double>(NextRandom(seed) >> 11) * 0x1.0p-53 * kTwoPi;
    }
    // x[m] = floor(sum over k = 1..P of 20 cos(2 pi k (m+1) / 2P + phi_k))
    double* x = g_tables.sequences[r];
    for (int m = 0; m < 2 * P; ++m) {
        double sum = 0.0;
        for (int k = 1; k <= P; ++k)
            sum += 20.0 * std::cos(kTwoPi * k * (m + 1) / (2 * P) + phi[k - 1]);
        x[m] = std::floor(sum);
    }
    g_tables.excitations[r] = {spec.sampleRate, P, phi, x};
    g_tables.built[r] = true;
}

} // namespace

const ReferenceExcitation* FindReferenceExcitation(int sampleRate)
{
    for (int r = 0; r < kRateCount; ++r) {
        if (kRates[r].sampleRate != sampleRate)
            continue;
        // Built on first use: the sums take a noticeable moment at the
        // larger rates, and most callers never need them.
        if (!g_tables.built[r])
            Build(r);
        return &g_tables.excitations[r];
    }
    return nullptr;
}

} // namespace orvane
