// The rules the Bode chart applies to a displayed curve: the resonances a
// mechanical curve proposes for the vibration-suppression filters, the
// closed-loop bandwidth, and the stability margins of an open-loop curve.
#pragma once

#include <vector>

namespace frf {

struct Resonance {
  double frequency = 0.0;   // Hz
  double gain = 0.0;        // dB at the peak
  double prominence = 0.0;  // dB above the higher of the two valleys beside it
};

// Resonance peaks of a gain curve, most prominent first. A peak is a local
// maximum of the gain at or above minFrequency whose prominence (its height
// above the higher of the lowest points between it and a higher point on
// either side, or the curve's end) is at least minProminence dB.
std::vector<Resonance> FindResonances(const double* frequency, const double* gain, int count,
                                      double minFrequency = 50.0, double minProminence = 3.0);

// The first and second resonance, rounded to whole Hz (0 when missing).
int FirstResonance(const double* frequency, const double* gain, int count);
int SecondResonance(const double* frequency, const double* gain, int count);

// Closed-loop bandwidth: the first frequency, interpolated between points,
// at which the gain falls 3 dB below its low-frequency level (the mean of the
// points below 10 Hz, or of the first point). 0 when it never does.
double ClosedLoopBandwidth(const double* frequency, const double* gain, int count, double* level = nullptr);

struct StabilityMargins {
  bool hasGainCrossover = false;   // the gain falls through 0 dB
  double gainCrossover = 0.0;      // Hz
  double phaseMargin = 0.0;        // degrees: 180 + phase at the gain crossover, within [-180, 180]
  bool hasPhaseCrossover = false;  // the phase falls through -180 degrees
  double phaseCrossover = 0.0;     // Hz
  double gainMargin = 0.0;         // dB: minus the gain at the phase crossover
};

// Margins of an open-loop curve (phase in degrees as the analysis gives it,
// within (-360, 90]): over every 0 dB crossing, the phase margin closest to
// zero; over every crossing of -180 degrees (and of each turn below), the
// smallest gain margin. Crossings are interpolated between points.
StabilityMargins FindMargins(const double* frequency, const double* gain, const double* phase, int count);

}  // namespace frf
