#include "FftCore.h"

#include "AnalysisState.h"
#include "Vector4.h"
#include "orvane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace orvane {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Window weights. Every weighted sample is weight * x, so a table of
// weights yields exactly the samples the window functions give.
double HannWeight(int N, int k)
{
    return 0.5 * (1.0 - std::cos(kTwoPi * k / N));
}

double HammingWeight(int N, int k)
{
    return 0.54 - 0.46 * std::cos(kTwoPi * k / N);
}

double TriangularWeight(int N, int k)
{
    const int b = k + 1;
    if (N % 2 != 0) {
        if (b <= (N + 1) / 2)
            return 2.0 * b / (N + 1);
        return 2.0 * (N - b + 1) / (N + 1);
    }
    if (b <= N / 2)
        return 2.0 * (b - 1) / N;
    return (2.0 * (N - b) + 1.0) / N;
}

double WindowWeight(int selector, int N, int k)
{
    switch (selector) {
    case 2: return HannWeight(N, k);
    case 3: return HammingWeight(N, k);
    case 4: return TriangularWeight(N, k);
    default: return 1.0;
    }
}

bool IsWeighted(int selector)
{
    return selector >= 2 && selector <= 4;
}

int BitsOf(int count)
{
    int bits = 0;
    while (bits < 30 && (1 << (bits + 1)) <= count)
        ++bits;
    return bits;
}

int ReverseBits(int i, int bits)
{
    int a = 0;
    for (int b = 0; b < bits; ++b) {
        a = 2 * a + (i % 2);
        i /= 2;
    }
    return a;
}

// X[b] = X[a] - W*X[b], X[a] = X[a] + W*X[b].
inline void Butterfly(double& ar, double& ai, double& br, double& bi, double wr, double wi)
{
    const double tr = wr * br - wi * bi;
    const double ti = wr * bi + wi * br;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

void FillTwiddles(AnalysisState& s, int count)
{
    std::fill(std::begin(s.cosTable), std::end(s.cosTable), 0.0);
    std::fill(std::begin(s.negSinTable), std::end(s.negSinTable), 0.0);
    for (int i = 0; i < count; ++i) {
        s.cosTable[i] = std::cos(kTwoPi * i / count);
        s.negSinTable[i] = -std::sin(kTwoPi * i / count);
    }
}

// Twiddles, bit-reversal order and window weights for a power-of-two count,
// kept while the size (and window) stays the same.
void PrepareTables(AnalysisState& s, int count, int bits)
{
    if (s.twiddleSize != count) {
        FillTwiddles(s, count);
        for (int h = 2, step = count / 4; h < count; h *= 2, step /= 2) {
            for (int j = 0; j < h; ++j) {
                s.stageCos[h - 2 + j] = s.cosTable[j * step];
                s.stageNegSin[h - 2 + j] = s.negSinTable[j * step];
            }
        }
        s.twiddleSize = count;
    }
    if (s.bitReverseSize != count) {
        for (int i = 0; i < count; ++i)
            s.bitReverse[i] = static_cast<std::uint16_t>(ReverseBits(i, bits));
        s.bitReverseSize = count;
    }
    if (IsWeighted(s.window) && (s.weightSize != count || s.weightWindow != s.window)) {
        for (int k = 0; k < count; ++k)
            s.weights[k] = WindowWeight(s.window, count, k);
        s.weightSize = count;
        s.weightWindow = s.window;
    }
}

// One stage of half-span h (span 2h, h a multiple of 4) over the whole array.
TW_FFT_CLONES
void Stage(double* re, double* im, int count, int h, const double* wr, const double* wi)
{
    for (int g = 0; g < count; g += 2 * h) {
        double* ar = re + g;
        double* ai = im + g;
        double* br = re + g + h;
        double* bi = im + g + h;
        for (int j = 0; j < h; j += 4) {
            const V4 w_r = At(wr + j).v, w_i = At(wi + j).v;
            const V4 b_r = At(br + j).v, b_i = At(bi + j).v;
            const V4 a_r = At(ar + j).v, a_i = At(ai + j).v;
            const V4 tr = w_r * b_r - w_i * b_i;
            const V4 ti = w_r * b_i + w_i * b_r;
            At(br + j).v = a_r - tr;
            At(bi + j).v = a_i - ti;
            At(ar + j).v = a_r + tr;
            At(ai + j).v = a_i + ti;
        }
    }
}

// Two consecutive stages, half-spans h and 2h, in one pass: each group of
// 4h points goes through both stages in registers. The operations on every
// point are those of the two single stages.
TW_FFT_CLONES
void StagePair(double* re, double* im, int count, int h, const double* w1r, const double* w1i,
               const double* w2r, const double* w2i)
{
    for (int g = 0; g < count; g += 4 * h) {
        double* r0 = re + g;
        double* i0 = im + g;
        double* r1 = re + g + h;
        double* i1 = im + g + h;
        double* r2 = re + g + 2 * h;
        double* i2 = im + g + 2 * h;
        double* r3 = re + g + 3 * h;
        double* i3 = im + g + 3 * h;
        for (int j = 0; j < h; j += 4) {
            V4 ar = At(r0 + j).v, ai = At(i0 + j).v, br = At(r1 + j).v, bi = At(i1 + j).v;
            V4 cr = At(r2 + j).v, ci = At(i2 + j).v, dr = At(r3 + j).v, di = At(i3 + j).v;
            // First stage: (a, b) and (c, d), same twiddle.
            const V4 wr = At(w1r + j).v, wi = At(w1i + j).v;
            V4 tr = wr * br - wi * bi;
            V4 ti = wr * bi + wi * br;
            br = ar - tr;
            bi = ai - ti;
            ar = ar + tr;
            ai = ai + ti;
            tr = wr * dr - wi * di;
            ti = wr * di + wi * dr;
            dr = cr - tr;
            di = ci - ti;
            cr = cr + tr;
            ci = ci + ti;
            // Second stage: (a, c) with twiddle j, (b, d) with twiddle j + h.
            const V4 ur = At(w2r + j).v, ui = At(w2i + j).v;
            tr = ur * cr - ui * ci;
            ti = ur * ci + ui * cr;
            At(r2 + j).v = ar - tr;
            At(i2 + j).v = ai - ti;
            At(r0 + j).v = ar + tr;
            At(i0 + j).v = ai + ti;
            const V4 vr = At(w2r + j + h).v, vi = At(w2i + j + h).v;
            tr = vr * dr - vi * di;
            ti = vr * di + vi * dr;
            At(r3 + j).v = br - tr;
            At(i3 + j).v = bi - ti;
            At(r1 + j).v = br + tr;
            At(i1 + j).v = bi + ti;
        }
    }
}

// Windowed bit-reversed copy fused with the first two stages (spans 2 and
// 4), block of four by block of four.
void FirstStages(const AnalysisState& s, const double* __restrict samples, int count,
                 double* __restrict re, double* __restrict im)
{
    const std::uint16_t* br = s.bitReverse;
    const bool weighted = IsWeighted(s.window);
    const double* w = s.weights;
    const double w0r = s.cosTable[0], w0i = s.negSinTable[0];
    const double w1r = s.cosTable[count / 4], w1i = s.negSinTable[count / 4];
    for (int g = 0; g < count; g += 4) {
        const int a0 = br[g], a1 = br[g + 1], a2 = br[g + 2], a3 = br[g + 3];
        double x0 = samples[a0], x1 = samples[a1], x2 = samples[a2], x3 = samples[a3];
        if (weighted) {
            x0 = w[a0] * x0;
            x1 = w[a1] * x1;
            x2 = w[a2] * x2;
            x3 = w[a3] * x3;
        }
        double r0 = x0 + x1, r1 = x0 - x1, r2 = x2 + x3, r3 = x2 - x3;
        double i0 = im[g], i1 = im[g + 1], i2 = im[g + 2], i3 = im[g + 3];
        Butterfly(r0, i0, r2, i2, w0r, w0i);
        Butterfly(r1, i1, r3, i3, w1r, w1i);
        re[g] = r0;
        re[g + 1] = r1;
        re[g + 2] = r2;
        re[g + 3] = r3;
        im[g] = i0;
        im[g + 1] = i1;
        im[g + 2] = i2;
        im[g + 3] = i3;
    }
}

// 4x4 transpose of the rows a, b, c, d.
inline void Transpose(V4& a, V4& b, V4& c, V4& d)
{
    const V4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const V4 t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const V4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const V4 t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The same first two stages four blocks at a time, for count >= 16, with
// the imaginary parts as the caller must pass them: zero. The block of
// output slots 4b .. 4b+3 takes the samples rb, rb + count/2, rb + count/4
// and rb + 3count/4 with rb = reverse(b): walking rb in order reads the
// samples (and weights) contiguously, four blocks in the lanes of a vector;
// a transpose puts each block's results back in its slots.
TW_FFT_CLONES
void FirstStagesBlocked(const AnalysisState& s, const double* samples, int count, double* re,
                        double* im)
{
    const std::uint16_t* br = s.bitReverse;
    const bool weighted = IsWeighted(s.window);
    const double* w = s.weights;
    const double w0r = s.cosTable[0], w0i = s.negSinTable[0];
    const double w1r = s.cosTable[count / 4], w1i = s.negSinTable[count / 4];
    const int quarter = count / 4, half = count / 2;
    for (int rb = 0; rb < quarter; rb += 4) {
        V4 x0 = At(samples + rb).v, x1 = At(samples + rb + half).v;
        V4 x2 = At(samples + rb + quarter).v, x3 = At(samples + rb + half + quarter).v;
        if (weighted) {
            x0 = At(w + rb).v * x0;
            x1 = At(w + rb + half).v * x1;
            x2 = At(w + rb + quarter).v * x2;
            x3 = At(w + rb + half + quarter).v * x3;
        }
        const int g0 = br[rb], g1 = br[rb + 1], g2 = br[rb + 2], g3 = br[rb + 3];
        // The caller has cleared the imaginary parts.
        V4 i0 = {}, i1 = {}, i2 = {}, i3 = {};

        V4 r0 = x0 + x1, r1 = x0 - x1, r2 = x2 + x3, r3 = x2 - x3;
        V4 tr = w0r * r2 - w0i * i2;
        V4 ti = w0r * i2 + w0i * r2;
        r2 = r0 - tr;
        i2 = i0 - ti;
        r0 = r0 + tr;
        i0 = i0 + ti;
        tr = w1r * r3 - w1i * i3;
        ti = w1r * i3 + w1i * r3;
        r3 = r1 - tr;
        i3 = i1 - ti;
        r1 = r1 + tr;
        i1 = i1 + ti;

        Transpose(r0, r1, r2, r3);
        Transpose(i0, i1, i2, i3);
        At(re + g0).v = r0;
        At(re + g1).v = r1;
        At(re + g2).v = r2;
        At(re + g3).v = r3;
        At(im + g0).v = i0;
        At(im + g1).v = i1;
        At(im + g2).v = i2;
        At(im + g3).v = i3;
    }
}

} // namespace

double WindowRectangular(double x, int, int)
{
    return x;
}

double WindowHann(double x, int N, int k)
{
    return HannWeight(N, k) * x;
}

double WindowHamming(double x, int N, int k)
{
    return HammingWeight(N, k) * x;
}

double WindowTriangular(double x, int N, int k)
{
    return TriangularWeight(N, k) * x;
}

double ApplyWindow(int selector, double x, int N, int k)
{
    switch (selector) {
    case 2: return WindowHann(x, N, k);
    case 3: return WindowHamming(x, N, k);
    case 4: return WindowTriangular(x, N, k);
    default: return WindowRectangular(x, N, k);
    }
}

void WindowBitReverse(const double* samples, int count, int bits, double* re)
{
    const int selector = analysisState().window;
    for (int i = 0; i < count; ++i) {
        const int a = ReverseBits(i, bits);
        re[i] = ApplyWindow(selector, samples[a], count, a);
    }
}

int FftRadix2Plain(const double* samples, int count, double* re, double* im)
{
    AnalysisState& s = analysisState();
    if (count == 0)
        return kNoSamples;
    if (count > kMaxTransform)
        return kInvalidArgument;
    if (count < 0)
        return kOk;

    const int bits = BitsOf(count);
    FillTwiddles(s, count);
    s.twiddleSize = 0; // the per-stage copies no longer match

    WindowBitReverse(samples, count, bits, re);

    for (int i = 0; i < count - 1; i += 2) {
        const double a = re[i], b = re[i + 1];
        re[i] = a + b;
        re[i + 1] = a - b;
    }

    int step = count / 4;
    for (int stage = 2; stage <= bits; ++stage, step /= 2) {
        const int L = 1 << stage;
        for (int g = 0; g <= count - L; g += L) {
            for (int j = 0; j < L / 2; ++j) {
                Butterfly(re[g + j], im[g + j], re[g + j + L / 2], im[g + j + L / 2],
                          s.cosTable[j * step], s.negSinTable[j * step]);
            }
        }
    }
    return kOk;
}

int FftRadix2(const double* samples, int count, double* re, double* im)
{
    if (count < 8 || count > kMaxTransform || (count & (count - 1)) != 0)
        return FftRadix2Plain(samples, count, re, im);

    AnalysisState& s = analysisState();
    const int bits = BitsOf(count);
    PrepareTables(s, count, bits);
    if (count >= 16)
        FirstStagesBlocked(s, samples, count, re, im);
    else
        FirstStages(s, samples, count, re, im);

    // Stages of half-span 4, 8, ..., count/2; an odd one alone first, then
    // in pairs.
    int h = 4;
    if ((bits - 2) % 2 != 0) {
        Stage(re, im, count, h, s.stageCos + h - 2, s.stageNegSin + h - 2);
        h *= 2;
    }
    for (; h < count; h *= 4) {
        StagePair(re, im, count, h, s.stageCos + h - 2, s.stageNegSin + h - 2,
                  s.stageCos + 2 * h - 2, s.stageNegSin + 2 * h - 2);
    }
    return kOk;
}

TW_FFT_CLONES
void ScaledAmplitudes(double* __restrict re, double* __restrict im, int count, double scale,
                      double* __restrict amplitude)
{
    for (int i = 0; i < count; ++i) {
        const int k = i + 1;
        const double r = re[k] * scale;
        const double m = im[k] * scale;
        re[k] = r;
        im[k] = m;
        amplitude[i] = std::sqrt(r * r + m * m);
    }
}

void BinFrequencies(int n, double fs, double* freq)
{
    AnalysisState& s = analysisState();
    const int count = n / 2;
    if (s.frequencySize != n || std::memcmp(&s.frequencyRate, &fs, sizeof fs) != 0) {
        for (int i = 0; i < count; ++i)
            s.frequencies[i] = (i + 1) * fs / n;
        s.frequencySize = n;
        s.frequencyRate = fs;
    }
    std::memcpy(freq, s.frequencies, sizeof(double) * static_cast<size_t>(count));
}

bool IsNearZero(double x)
{
    return std::fabs(x) <= 1e-9;
}

double RoundHalfAwayFromZero(double x)
{
    return std::round(x);
}

} // namespace orvane
