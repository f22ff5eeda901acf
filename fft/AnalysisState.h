#pragma once

// The one static working state of the analysis routines. Not exported.

#include <cstdint>

namespace orvane {

constexpr int kMaxTransform = 4096;      // largest transform (size of the twiddle tables)
constexpr int kSpectrumSize = kMaxTransform + 1; // one spare bin per spectrum array
constexpr int kSpectrumPadding = 71;
constexpr int kChannels = 5;
constexpr int kDumpPathSize = 260;

struct AnalysisState {
    char dumpPath[kDumpPathSize];
    // re1, im1, re2, im2, ... im5: bin k of channel c at index k. Each
    // array holds kSpectrumSize bins; the rows are padded so that the same
    // bin of neighbouring arrays falls into different cache sets.
    double spectra[2 * kChannels][kSpectrumSize + kSpectrumPadding];
    double cosTable[kMaxTransform];
    double negSinTable[kMaxTransform];
    double amplitude;
    std::uint8_t amplitudeArmed;
    int window;
    const double* channel[kChannels];
    double openLoopRate;
    int samplesPerChannel;
    int channelsState; // 0 none, 1 channels set, 2 channels transformed

    // Caches of the transform for the size (and window) last used; they
    // hold exactly the values the plain algorithm computes, laid out for
    // sequential access.
    int twiddleSize;                   // size the tables above hold, 0 none
    double stageCos[kMaxTransform];    // per stage L, the L/2 twiddles at offset L/2 - 2
    double stageNegSin[kMaxTransform];
    int bitReverseSize;
    std::uint16_t bitReverse[kMaxTransform];
    int weightSize;                    // size and window of weights[], 0 none
    int weightWindow;
    double weights[kMaxTransform];
    int frequencySize;                 // size and rate of frequencies[], 0 none
    double frequencyRate;
    double frequencies[kMaxTransform / 2];

    double* re(int channel) { return spectra[2 * (channel - 1)]; }      // channel 1..5
    double* im(int channel) { return spectra[2 * (channel - 1) + 1]; }
};

// The library's state, reset when the library is loaded.
AnalysisState& analysisState();

void ResetAnalysisState();

// Clears bins 0..upTo (clamped to the spare bin) of a channel's spectra;
// the transforms and the routines never read past the bins they cleared.
void ClearChannel(int channel, int upTo);

} // namespace orvane
