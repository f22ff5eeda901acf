// The resonance analysis's own transform: a radix-2 decimation-in-time FFT
// of complex double-precision data. Plain forward DFT, no window, no
// scaling; the caller scales the magnitudes.
#pragma once

#include <vector>

struct FftComplex {
  double re = 0.0;
  double im = 0.0;
};

// The prepared transform of one size: N/2 twiddles e^(-2 pi i k / N).
struct FftContext {
  std::vector<FftComplex> twiddles;
  int order = 0;  // log2 N
  int size = 1;   // N
};

// Fills `context` for the size 2^order (order 0 or more).
void FftInit(FftContext& context, int order);

// output[k] = sum_m input[m] e^(-2 pi i k m / N), for the context's N.
// Works on a copy, so input and output may be the same array; both must
// hold at least N values.
void FftTransform(const FftContext& context, const FftComplex* input, FftComplex* output);
