// Open-loop characteristics, the Bode check and relative-band smoothing.

#include "orvane.h"

#include "AnalysisDump.h"
#include "AnalysisState.h"
#include "FftCore.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace orvane {

namespace {

constexpr double kPi = 3.141592653589793238462643383279;
constexpr int kOpenLoopBlock = 4096;
constexpr int kOpenLoopMaxSamples = kChannels * kOpenLoopBlock;

// Points every channel pointer at its block of the caller's buffer.
void SetOpenLoopChannels(int stride, const double* data)
{
    AnalysisState& s = analysisState();
    for (int j = 0; j < kChannels; ++j)
        s.channel[j] = data + j * stride;
    s.channelsState = 1;
}

// Transforms the first samples-per-channel samples of each channel; the
// first failing transform's code, in channel order.
int TransformOpenLoopChannels()
{
    AnalysisState& s = analysisState();
    if (s.channelsState != 1)
        return kInvalidArgument;
    s.channelsState = 2;
    const int m = s.samplesPerChannel;
    for (int c = 1; c <= kChannels; ++c)
        ClearChannel(c, m);
    int result = kOk;
    for (int c = 1; c <= kChannels; ++c) {
        const int r = FftRadix2(s.channel[c - 1], m, s.re(c), s.im(c));
        if (result == kOk)
            result = r;
    }
    return result;
}

void DumpOpenLoopHeader(AnalysisDump& dump)
{
    if (!dump.active())
        return;
    dump.text("index", 4);
    dump.text("freq", 8);
    for (const char* name : {"gain1", "phase1", "gain2", "phase2", "gain3", "phase3", "gain4",
                             "phase4"})
        dump.text(name, 12);
    for (const char* name : {"RealPart1", "ImagPart1", "RealPart2", "ImagPart2", "RealPart3",
                             "ImagPart3", "RealPart4", "ImagPart4", "RealPart5", "ImagPart5"})
        dump.text(name, 14);
    dump.text("     \r");
}

double Magnitude(double re, double im)
{
    return std::sqrt(re * re + im * im);
}

// Running mean over n values, x being the n-th. An infinite level (the
// logarithm of a zero magnitude) dominates the mean as it would a sum.
void AddToMean(double& mean, double x, int n)
{
    if (std::isinf(mean) || std::isinf(x))
        mean += x;
    else
        mean += (x - mean) / n;
}

double Level(double re, double im)
{
    return 20.0 * std::log10(Magnitude(re, im));
}

} // namespace

int getOpenLoopFC(const double* data, int n, double fs, double* freq, double* gain1,
                  double* phase1, double* gain2, double* phase2, double* gain3, double* phase3,
                  double* gainSum, double* phaseSum, int& count)
{
    if (!data || !freq || !gainSum || !phaseSum || n > kOpenLoopMaxSamples)
        return kInvalidArgument;

    AnalysisState& s = analysisState();
    s.openLoopRate = fs;
    s.samplesPerChannel = n / kChannels;
    const int m = s.samplesPerChannel;
    SetOpenLoopChannels(kOpenLoopBlock, data);
    const int transformed = TransformOpenLoopChannels();
    if (transformed != kOk)
        return transformed;

    count = m / 2;
    AnalysisDump dump("");
    DumpOpenLoopHeader(dump);
    const double scale = 2.0 / m;
    for (int k = 1; k <= count; ++k) {
        const int i = k - 1;
        double M[kChannels + 1], P[kChannels + 1];
        for (int c = 1; c <= kChannels; ++c) {
            double* re = s.re(c);
            double* im = s.im(c);
            re[k] *= scale;
            im[k] *= scale;
            M[c] = Magnitude(re[k], im[k]);
            P[c] = std::atan2(im[k], re[k]);
        }
        freq[i] = k * fs / m;
        if (IsNearZero(M[1]) || IsNearZero(M[2]) || IsNearZero(M[4])) {
            dump.end();
            return kNearZeroDenominator;
        }
        const double G1 = 20.0 * std::log10(M[2] / M[1]);
        const double Q1 = (P[2] - P[1]) * 180.0 / kPi;
        const double G2 = 20.0 * std::log10(M[3] / M[2]);
        const double Q2 = (P[3] - P[2]) * 180.0 / kPi;
        const double G3 = 20.0 * std::log10(M[5] / M[4]);
        const double Q3 = (P[5] - P[4]) * 180.0 / kPi;
        if (gain1)
            gain1[i] = G1;
        if (phase1)
            phase1[i] = Q1;
        if (gain2)
            gain2[i] = G2;
        if (phase2)
            phase2[i] = Q2;
        if (gain3)
            gain3[i] = G3;
        if (phase3)
            phase3[i] = Q3;
        gainSum[i] = G1 + G2 + G3;
        phaseSum[i] = Q1 + Q2 + Q3;

        if (dump.active()) {
            dump.integer(k, 4);
            dump.rounded(freq[i], 8);
            for (double v : {G1, Q1, G2, Q2, G3, Q3, gainSum[i], phaseSum[i]})
                dump.number(v, 12);
            for (int c = 1; c <= kChannels; ++c) {
                dump.number(s.re(c)[k], 14);
                dump.number(s.im(c)[k], 14);
            }
            dump.text("     \r");
        }
    }
    dump.end();
    return kOk;
}

int checkBodeGraph(const double* data, double /*fs*/, int& verdict, double& lowLevel1,
                   double& highLevel1, double& lowLevel2, double& highLevel2)
{
    if (!data)
        return kInvalidArgument;

    constexpr int kPoints = 2048;
    AnalysisState& s = analysisState();
    double* re1 = s.re(1);
    double* im1 = s.im(1);
    double* re2 = s.re(2);
    double* im2 = s.im(2);
    ClearChannel(1, kPoints);
    FftRadix2(data, kPoints, re1, im1);
    ClearChannel(2, kPoints);
    FftRadix2(data + kPoints, kPoints, re2, im2);

    // Band means as running means: the mean of equal levels is exactly that
    // level, so two equally loud bands never compare as rising or falling.
    const double scale = 1.0 / 1024;
    double low1 = 0.0, low2 = 0.0, high1 = 0.0, high2 = 0.0;
    int lowCount = 0, highCount = 0;
    for (int k = 1; k <= kPoints / 2; ++k) {
        re1[k] *= scale;
        im1[k] *= scale;
        re2[k] *= scale;
        im2[k] *= scale;
        const double l1 = Level(re1[k], im1[k]);
        const double l2 = Level(re2[k], im2[k]);
        if (k >= 2 && k <= 21) {
            ++lowCount;
            AddToMean(low1, l1, lowCount);
            AddToMean(low2, l2, lowCount);
        } else if (k >= 513) {
            ++highCount;
            AddToMean(high1, l1, highCount);
            AddToMean(high2, l2, highCount);
        }
    }

    if (low1 < high1)
        verdict = 1;
    else if (low2 - 10.0 > high2)
        verdict = 2;
    else
        verdict = 0;
    lowLevel1 = low1;
    highLevel1 = high1;
    lowLevel2 = low2;
    highLevel2 = high2;
    return kOk;
}

namespace {

// True when the frequencies never fall (no NaN among them).
bool IsAscending(const double* freq, int n)
{
    for (int i = 1; i < n; ++i)
        if (!(freq[i - 1] <= freq[i]))
            return false;
    return true;
}

// On ascending frequencies the points within [lo, hi] are one run of
// indices: only that run is visited, in the same order as a full pass, so
// the sums come out the same.
void BandOf(const double* freq, int n, double lo, double hi, int& first, int& last)
{
    first = static_cast<int>(std::lower_bound(freq, freq + n, lo) - freq);
    last = static_cast<int>(std::upper_bound(freq, freq + n, hi) - freq);
    if (last < first)
        last = first;
}

} // namespace

int smooth(const double* freq, const double* values, double* out, int n, double percent)
{
    if (!freq || !values || !out)
        return kInvalidArgument;
    for (int i = 0; i < n; ++i)
        out[i] = values[i];
    if (!(percent >= 1e-9))
        return kOk;
    const bool ascending = IsAscending(freq, n);
    for (int i = 0; i < n; ++i) {
        const double lo = freq[i] - percent * freq[i] / 100.0;
        const double hi = freq[i] + percent * freq[i] / 100.0;
        double sum = 0.0;
        int used = 0;
        int first = 0, last = n;
        if (ascending)
            BandOf(freq, n, lo, hi, first, last);
        for (int j = first; j < last; ++j) {
            if (lo <= freq[j] && freq[j] <= hi) {
                sum += values[j];
                ++used;
            }
        }
        if (used > 0)
            out[i] = sum / used;
    }
    return kOk;
}

int smooth(const double* freq, const double* gain, const double* phase, int n, double percent,
           double* gainOut, double* phaseOut)
{
    if (!freq || !gain || !phase || !gainOut || !phaseOut)
        return kInvalidArgument;
    for (int i = 0; i < n; ++i) {
        gainOut[i] = gain[i];
        phaseOut[i] = phase[i];
    }
    if (!(percent >= 1e-9))
        return kOk;
    const bool ascending = IsAscending(freq, n);
    for (int i = 0; i < n; ++i) {
        const double lo = freq[i] - percent * freq[i] / 100.0;
        const double hi = freq[i] + percent * freq[i] / 100.0;
        double gainSum = 0.0, phaseSum = 0.0;
        int used = 0;
        int first = 0, last = n;
        if (ascending)
            BandOf(freq, n, lo, hi, first, last);
        for (int j = first; j < last; ++j) {
            if (lo <= freq[j] && freq[j] <= hi) {
                gainSum += gain[j];
                phaseSum += phase[j];
                ++used;
            }
        }
        if (used > 0) {
            gainOut[i] = gainSum / used;
            phaseOut[i] = phaseSum / used;
        }
    }
    return kOk;
}

} // namespace orvane
