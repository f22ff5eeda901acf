#pragma once

// Radix-2 decimation-in-time transform of real samples and the windows it
// applies. Not exported.

namespace orvane {

// Weighted sample for source index k of an N-sample window.
double WindowRectangular(double x, int N, int k);
double WindowHann(double x, int N, int k);
double WindowHamming(double x, int N, int k);
double WindowTriangular(double x, int N, int k);

// The weighted sample for the window selector (any unknown selector is
// rectangular).
double ApplyWindow(int selector, double x, int N, int k);

// re[i] = window(samples[a], count, a) with a = i with its low `bits` bits
// reversed, using the current window of the analysis state.
void WindowBitReverse(const double* samples, int count, int bits, double* re);

// Unnormalised transform of count real samples (current window) into re and
// im, which the caller has cleared over bins 0..count. 0 on success, 4 when
// count is 0; a negative count does nothing and returns 0; more than 4096
// samples are refused with 5. A count that is not a power of two is
// transformed as the plain algorithm does (not a discrete Fourier
// transform).
int FftRadix2(const double* samples, int count, double* re, double* im);

// The same transform written as the plain loop: the twiddle tables are
// recomputed and every stage is one pass. FftRadix2 gives identical results;
// it is kept to prove that.
int FftRadix2Plain(const double* samples, int count, double* re, double* im);

// Scales bins 1..count of a spectrum by `scale` in place and reports their
// magnitudes: amplitude[i] = sqrt(re^2 + im^2) of bin i+1.
void ScaledAmplitudes(double* re, double* im, int count, double scale, double* amplitude);

// freq[i] = (i+1) * fs / n for i < n/2 (n in 1..4096). The values of the
// last size and rate are kept, since most callers repeat them.
void BinFrequencies(int n, double fs, double* freq);

bool IsNearZero(double x);
double RoundHalfAwayFromZero(double x);

} // namespace orvane
