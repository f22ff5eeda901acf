// Turning one run's recordings into one frequency-response curve: a Bode
// result per segment, the segments joined at 80, 1000 and 2000 Hz with
// linear cross-fades, cut at the valid band and smoothed; and the average of
// the runs of a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FrfTypes.h"

namespace frf {

// Segment i (0..3) of the run's samples (8192 values from 8192 i, the
// response page first) through the two-channel Bode analysis: 1, or 3 when
// the analysis refuses (e.g. a silent reference page).
int GetFrgmentDataByIndex(const double* samples, int segment, double fs, double amplitude, BodeData* out);

// Indices of f - halfWidth and f + halfWidth on the axis k fs / 4096,
// rounded half up.
void CalcJointRange(double fs, double centre, double halfWidth, int* low, int* high);

// out[i] = a[low+i] + (b[low+i] - a[low+i]) i / n over n = high - low points.
// FALSE, writing nothing, when n is not positive.
bool SmoothJoint(const double* a, const double* b, int low, int high, double* out);

// Points to keep: round(min(fs/2, limit) 4096 / fs), limit 4000 Hz when the
// drive took the test pattern, else 8000 Hz; negative for a bad rate.
int CalcDistortionHZ(double fs, bool limit4000);

// Relative-band smoothing of both curves (1..25 per cent; other values copy).
void DoSmoothCurve(double percent, const double* frequency, const double* phase, const double* gain,
                   double* gainOut, double* phaseOut, int count);

struct FrfRunAnalysis {
  int status = kStatusCommunication;
  std::vector<double> frequency;  // the run's frequency axis
  FltResultItem item;
};

// Analyses one run (32768 samples). `message` hears the texts the analysis
// shows (a cross-fade over no points). Only the points the segment results
// hold are read.
FrfRunAnalysis AnalyseRun(const double* samples, double fs, bool limit4000, double amplitude,
                          const std::function<void(const std::string&)>& message = {});

// Mean of the runs' gain and phase over the points every item holds.
void AverageResults(const std::vector<const FltResultItem*>& items, FrfCurve& out);

}  // namespace frf
