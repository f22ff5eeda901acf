#pragma once

// Test signals, a window written from its definition, and FFTW as the
// reference transform.

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sig {

constexpr double kPi = 3.14159265358979323846;

struct Case {
    std::string name;
    std::vector<double> x;
};

inline std::vector<double> Cosine(int n, double bin, double amplitude, double phase = 0.0)
{
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitude * std::cos(2 * kPi * bin * i / n + phase);
    return x;
}

inline std::vector<double> Noise(int n, unsigned seed, double scale = 1.0)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, scale);
    std::vector<double> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

inline std::vector<double> Add(std::vector<double> a, const std::vector<double>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Sines at a bin centre and between bins, two tones, noise, offset.
inline std::vector<Case> Cases(int n)
{
    return {
        {"bin-centre", Cosine(n, n / 16, 3.0, 0.3)},
        {"between-bins", Cosine(n, n / 10 + 0.37, 1.5, -1.1)},
        {"two-tone", Add(Cosine(n, 5, 2.0), Cosine(n, n / 4 + 0.5, 0.25, 0.7))},
        {"noise", Noise(n, 1234u + static_cast<unsigned>(n))},
        {"offset-and-tone", Add(std::vector<double>(n, 0.8), Cosine(n, 3.25, 1.0))},
    };
}

// Window weight of source index k, N samples, written from its definition.
inline double Weight(int window, int N, int k)
{
    switch (window) {
    case 2: return 0.5 - 0.5 * std::cos(2 * kPi * k / N);
    case 3: return 0.54 - 0.46 * std::cos(2 * kPi * k / N);
    case 4: {
        const int b = k + 1;
        if (N % 2)
            return b <= (N + 1) / 2 ? 2.0 * b / (N + 1) : 2.0 * (N - b + 1) / (N + 1);
        return b <= N / 2 ? 2.0 * (b - 1) / N : (2.0 * (N - b) + 1) / N;
    }
    default: return 1.0;
    }
}

// Bins 0 .. n/2 of the windowed signal, by FFTW's real-input transform.
inline std::vector<std::complex<double>> Reference(const double* x, int n, int window)
{
    double* in = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i)
        in[i] = Weight(window, n, i) * x[i];
    fftw_execute(plan);
    std::vector<std::complex<double>> X(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
        X[k] = {out[k][0], out[k][1]};
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return X;
}

inline double SumAbs(const std::vector<double>& x)
{
    double s = 0;
    for (double v : x)
        s += std::fabs(v);
    return s;
}

// Difference of two angles in degrees, folded into (-180, 180].
inline double AngleDiff(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

} // namespace sig
