#include "ResonanceAnalysis.h"

#include <algorithm>
#include <cmath>

#include "ScopeFft.h"

int PadChannels(const std::vector<float>& samples, int channels, std::vector<float>& padded) {
  padded.clear();
  if (channels <= 0) return 1;
  const int m = static_cast<int>(samples.size()) / channels;
  int n = 1;
  if (m > 1)
    while (n < m) n <<= 1;
  padded.reserve(static_cast<size_t>(n) * static_cast<size_t>(channels));
  for (int j = 0; j < channels; ++j) {
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(j) * m;
    padded.insert(padded.end(), first, first + m);
    padded.insert(padded.end(), static_cast<size_t>(std::max(n - m, 0)), 0.0f);
  }
  return n;
}

void FindPeaks(std::vector<float> values, std::vector<float>& result, bool firstLevel) {
  for (;;) {
    const size_t n = values.size();
    if (n == 0) return;
    if (n <= 10) {
      std::sort(values.begin(), values.end());
      result = values;
      return;
    }
    std::vector<int> slope(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) slope[i] = values[i] < values[i + 1] ? 1 : (values[i] > values[i + 1] ? -1 : 0);
    for (size_t i = n - 1; i-- > 0;) {
      if (slope[i] == 0 && i + 1 < n - 1) slope[i] = slope[i + 1] >= 0 ? 1 : -1;
    }
    std::vector<float> candidates;
    if (!firstLevel) candidates.push_back(values[0]);
    for (size_t i = 0; i + 2 < n; ++i)
      if (slope[i] == 1 && slope[i + 1] == -1) candidates.push_back(values[i + 1]);
    values = std::move(candidates);
    firstLevel = false;
  }
}

ChannelSpectrum ChannelSpectrumOf(const float* values, int n, float intervalMs) {
  ChannelSpectrum spectrum;
  int order = 0;
  for (int c = n; c > 1; c /= 2) ++order;
  FftContext context;
  FftInit(context, order);
  std::vector<FftComplex> data(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = {values[i], 0.0};
  FftTransform(context, data.data(), data.data());

  spectrum.df = static_cast<float>((1.0 / (intervalMs * 0.001)) / n);
  const int half = n / 2;
  // Every shown bin carries 2/N, the last one included, so that a sine
  // shows its amplitude wherever it falls.
  const float scale = static_cast<float>(half > 0 ? half : 1);
  std::vector<float> amplitudes;
  if (half > 3) {
    spectrum.points.reserve(static_cast<size_t>(half - 3));
    amplitudes.reserve(static_cast<size_t>(half - 3));
  }
  for (int i = 3; i < half; ++i) {
    const float re = static_cast<float>(data[static_cast<size_t>(i)].re);
    const float im = static_cast<float>(data[static_cast<size_t>(i)].im);
    const float amplitude = std::sqrt(re * re + im * im) / scale;
    spectrum.points.push_back({i * static_cast<double>(spectrum.df), amplitude, false});
    amplitudes.push_back(amplitude);
  }
  std::vector<float> peaks;
  FindPeaks(std::move(amplitudes), peaks, true);
  // A peak is a peak of the signal, not of the rounding noise around it: a
  // channel without amplitude has none, and the second one needs at least
  // a hundredth of the spectrum's largest amplitude.
  float largest = 0;
  for (const auto& p : spectrum.points) largest = std::max(largest, p.amplitude);
  const float floor = largest * 0.01f;
  while (!peaks.empty() && !(peaks.front() > floor)) peaks.erase(peaks.begin());
  if (!peaks.empty()) {
    const double l1 = peaks.back();
    const bool hasL2 = peaks.size() >= 2;
    const double l2 = hasL2 ? peaks[peaks.size() - 2] : 0.0;
    int matches = 0;
    for (auto& p : spectrum.points) {
      if (matches > 2) break;
      const double y = p.amplitude;
      bool mark = false;
      if (y == l1) ++matches, mark = true;
      if (hasL2 && y == l2) ++matches, mark = true;
      p.marked = p.marked || mark;
    }
  }
  spectrum.xFirst = 3 * static_cast<double>(spectrum.df);
  spectrum.xLast = half * static_cast<double>(spectrum.df);
  return spectrum;
}

ResonanceResult AnalyseResonance(const ResonanceInput& input) {
  ResonanceResult result;
  if (input.names.empty()) return result;
  const int channels = static_cast<int>(input.names.size());
  std::vector<float> padded;
  result.n = PadChannels(input.samples, channels, padded);
  for (int j = 0; j < channels; ++j) {
    const float* values = padded.data() + static_cast<size_t>(j) * static_cast<size_t>(result.n);
    result.padded.emplace_back(values, values + result.n);
    ChannelSpectrum s = ChannelSpectrumOf(values, result.n, input.intervalMs);
    s.name = input.names[static_cast<size_t>(j)];
    s.colour = j < static_cast<int>(input.colours.size()) ? input.colours[static_cast<size_t>(j)] : 0;
    result.channels.push_back(std::move(s));
  }
  return result;
}
