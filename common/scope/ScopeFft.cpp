#include "ScopeFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The 2 pi of the drive tools' transform, kept so spectra match theirs.
constexpr double kTwoPi = 6.283185307178;

FftComplex Sum(const FftComplex& a, const FftComplex& b) { return {a.re + b.re, a.im + b.im}; }
FftComplex Difference(const FftComplex& a, const FftComplex& b) { return {a.re - b.re, a.im - b.im}; }
FftComplex Product(const FftComplex& a, const FftComplex& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
}  // namespace

void FftInit(FftContext& context, int order) {
  if (order < 0) order = 0;
  context.order = order;
  context.size = 1 << order;
  const int half = context.size / 2;
  context.twiddles.assign(static_cast<size_t>(half), FftComplex{});
  for (int k = 0; k < half; ++k) {
    const double theta = -(k * kTwoPi) / context.size;
    context.twiddles[static_cast<size_t>(k)] = {std::cos(theta), std::sin(theta)};
  }
}

void FftTransform(const FftContext& context, const FftComplex* input, FftComplex* output) {
  const int n = context.order;
  const int size = context.size;
  std::vector<FftComplex> x(input, input + size);
  for (int i = 1; i < size - 1; ++i) {
    int r = 0;
    for (int j = 0; j < n; ++j)
      if (i & (1 << j)) r |= 1 << (n - 1 - j);
    if (i < r) std::swap(x[static_cast<size_t>(i)], x[static_cast<size_t>(r)]);
  }
  // Butterflies of one stage touch disjoint pairs, so they run group by
  // group (k = base + j) for the cache; the arithmetic is the same.
  FftComplex* d = x.data();
  const FftComplex* w = context.twiddles.data();
  for (int s = 1; s <= n; ++s) {
    const int half = 1 << (s - 1);
    const int span = 1 << s;
    const int stride = 1 << (n - s);
    for (int base = 0; base < size; base += span) {
      for (int j = 0; j < half; ++j) {
        FftComplex& a = d[base + j];
        FftComplex& b = d[base + j + half];
        const FftComplex t = Product(w[j * stride], b);
        b = Difference(a, t);
        a = Sum(a, t);
      }
    }
  }
  std::copy(x.begin(), x.end(), output);
}
