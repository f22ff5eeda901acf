// The resonance analysis of a picked time span: every channel zero-filled
// to a power of two, its amplitude spectrum (bins 3 .. N/2 - 1, each scaled
// by 2/N), the frequency of each bin and the two strongest peaks (none of
// them below a hundredth of the largest amplitude, none in a silent channel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SpectrumPoint {
  double frequency = 0;  // Hz
  float amplitude = 0;
  bool marked = false;   // one of the two strongest peaks
};

struct ChannelSpectrum {
  std::string name;
  uint32_t colour = 0;  // 0x00BBGGRR
  std::vector<SpectrumPoint> points;
  float df = 0;                // Hz per bin
  double xFirst = 0, xLast = 0;  // the frequency axis: 3 df .. N/2 df
};

// samples: channel after channel, each with the same count m. padded gets
// each channel's m samples followed by N - m zeros; returns N (1 when
// m <= 1, else the smallest power of two >= m).
int PadChannels(const std::vector<float>& samples, int channels, std::vector<float>& padded);

// The peak search: local maxima of local maxima until at most ten values
// remain, returned in ascending order. At a deeper level the first value
// stays a candidate.
void FindPeaks(std::vector<float> values, std::vector<float>& result, bool firstLevel = true);

// One channel's spectrum of N values (N a power of two) sampled every
// intervalMs milliseconds.
ChannelSpectrum ChannelSpectrumOf(const float* values, int n, float intervalMs);

// Every channel of a selection; an empty names list gives no channels.
struct ResonanceInput {
  std::vector<float> samples;
  std::vector<std::string> names;
  std::vector<uint32_t> colours;
  float intervalMs = 1.0f;
};
struct ResonanceResult {
  int n = 128;  // FFT size
  std::vector<std::vector<float>> padded;  // per channel, N values
  std::vector<ChannelSpectrum> channels;
};
ResonanceResult AnalyseResonance(const ResonanceInput& input);
