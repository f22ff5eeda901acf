// Amplitude spectrum and two-channel Bode analysis.

#include "orvane.h"

#include "AnalysisDump.h"
#include "AnalysisState.h"
#include "FftCore.h"
#include "ReferenceExcitation.h"

#include <climits>
#include <cmath>

namespace orvane {

namespace {

constexpr double kPi = 3.141592653589793238462643383279;
constexpr double kTwoPi = 2.0 * kPi;

constexpr const char* kBodeDumpHeader = "index     "
                                        "frequency    "
                                        "gain        "
                                        "inPhase       "
                                        "otPhase       "
                                        "RealPart      "
                                        "ImagPart\r";

double Magnitude(double re, double im)
{
    return std::sqrt(re * re + im * im);
}

double Degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// atan2 moved into [0, 2*pi); a value within 1e-9 of 2*pi becomes 0.
double PositivePhase(double im, double re)
{
    double p = std::atan2(im, re);
    if (p < 0.0)
        p += kTwoPi;
    if (IsNearZero(p - kTwoPi))
        p = 0.0;
    return p;
}

void DumpBodeRow(AnalysisDump& dump, int k, double freq, double gain, double inPhase,
                 double otPhase, double re, double im)
{
    if (!dump.active())
        return;
    dump.integer(k, 4);
    dump.rounded(freq, 10);
    dump.number(gain, 14);
    dump.number(inPhase, 14);
    dump.number(otPhase, 14);
    dump.number(re, 14);
    dump.number(im, 14);
    dump.text("\r");
}

} // namespace

void setSpeedAmplitude(double amplitude)
{
    AnalysisState& s = analysisState();
    s.amplitude = amplitude;
    s.amplitudeArmed = 1;
}

int setSpeedAmplitude(const double* values, int n)
{
    if (!values || n < 1 || n > kMaxTransform)
        return kInvalidArgument;
    setSpeedAmplitude(values[0]);
    return kOk;
}

int getSpectrumGraph(const double* samples, int n, double fs, double* freq, double* amplitude,
                     int& count)
{
    // Only a power of two is transformed as a Fourier transform; any other
    // length, or a sample that is not a finite number, gives no spectrum.
    if (!samples || !freq || !amplitude || n < 1 || n > kMaxTransform || (n & (n - 1)) != 0)
        return kInvalidArgument;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(samples[i]))
            return kInvalidArgument;

    AnalysisState& s = analysisState();
    double* re = s.re(1);
    double* im = s.im(1);
    ClearChannel(1, n);
    FftRadix2(samples, n, re, im);

    ScaledAmplitudes(re, im, n / 2, 2.0 / n, amplitude);
    BinFrequencies(n, fs, freq);
    count = n / 2;
    return kOk;
}

int getNewBodeGraph(const double* data, int n, double fs, double* freq, double* gain,
                    double* phase, int& count)
{
    AnalysisState& s = analysisState();
    if (!s.amplitudeArmed)
        return kNotArmed;
    s.amplitudeArmed = 0;
    if (!data || !freq || !gain || !phase || n < 1 || n > 2 * kMaxTransform)
        return kInvalidArgument;
    // A sample that is not a finite number gives no response, as it gives
    // no spectrum: the gains and phases would all be NaN.
    for (int i = 0; i < 2 * kMaxTransform; ++i)
        if (!std::isfinite(data[i]))
            return kInvalidArgument;

    constexpr int kPoints = kMaxTransform / 2;
    count = kPoints;
    double* re1 = s.re(1);
    double* im1 = s.im(1);
    double* re2 = s.re(2);
    double* im2 = s.im(2);
    ClearChannel(1, kMaxTransform);
    FftRadix2(data, kMaxTransform, re1, im1);
    ClearChannel(2, kMaxTransform);
    FftRadix2(data + kMaxTransform, kMaxTransform, re2, im2);

    AnalysisDump dump(kBodeDumpHeader);
    const double scale = 4.0 / n;
    for (int k = 1; k <= kPoints; ++k) {
        const int i = k - 1;
        re1[k] *= scale;
        im1[k] *= scale;
        re2[k] *= scale;
        im2[k] *= scale;
        freq[i] = 2.0 * k * fs / n;
        const double m1 = Magnitude(re1[k], im1[k]);
        const double m2 = Magnitude(re2[k], im2[k]);
        if (m2 == 0.0 || m1 == 0.0)
            return kInvalidArgument;
        gain[i] = 20.0 * std::log10(m1 / m2);
        const double p1 = std::atan2(im1[k], re1[k]);
        const double p2 = std::atan2(im2[k], re2[k]);
        double d = (p1 - p2) * 180.0 / kPi;
        if (d > 90.0)
            d -= 360.0;
        phase[i] = d;
        DumpBodeRow(dump, k, freq[i], gain[i], Degrees(p2), Degrees(p1), re1[k], im1[k]);
    }
    dump.end();
    return kOk;
}

int getBodeGraph(const double* data, int n, double fs, double* freq, double* gain,
                 double* phase, int& count)
{
    AnalysisState& s = analysisState();
    if (!s.amplitudeArmed)
        return kNotArmed;
    s.amplitudeArmed = 0;
    if (!data || !freq || !gain || !phase || n < 1 || n > kMaxTransform)
        return kInvalidArgument;
    // The rate is the truncated sample frequency; one outside int selects
    // nothing.
    if (!(fs > static_cast<double>(INT_MIN) - 1.0 && fs < static_cast<double>(INT_MAX) + 1.0))
        return kInvalidArgument;
    const ReferenceExcitation* ref = FindReferenceExcitation(static_cast<int>(fs));
    if (!ref)
        return kInvalidArgument;

    const int P = ref->points;
    count = P;
    double* re1 = s.re(1);
    double* im1 = s.im(1);
    double* re2 = s.re(2);
    double* im2 = s.im(2);
    ClearChannel(1, 2 * P);
    FftRadix2(data, 2 * P, re1, im1);
    ClearChannel(2, 2 * P);
    FftRadix2(ref->sequence, 2 * P, re2, im2);
    re1[n] = im1[n] = 0.0;
    re2[n] = im2[n] = 0.0;

    AnalysisDump dump(kBodeDumpHeader);
    const double scale = 2.0 / n;
    for (int i = 0; i < P; ++i) {
        const int k = i + 1;
        re1[k] *= scale;
        im1[k] *= scale;
        freq[i] = k * fs / n;
        gain[i] = 20.0 * std::log10(Magnitude(re1[k], im1[k]) / s.amplitude);
        const double p1 = PositivePhase(im1[k], re1[k]);
        const double p2 = PositivePhase(im2[k], re2[k]);
        double d = (p1 - p2) * 180.0 / kPi;
        if (d > 90.0)
            d -= 360.0;
        if (d > 360.0)
            d -= 360.0;
        else if (d < -360.0)
            d += 360.0;
        if (d < -180.0)
            d += 360.0;
        phase[i] = d;
        DumpBodeRow(dump, k, freq[i], gain[i], Degrees(ref->phases[i]), Degrees(p1), re1[k],
                    im1[k]);
    }
    dump.end();
    return kOk;
}

} // namespace orvane
