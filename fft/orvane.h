#pragma once

// Frequency analysis routines: amplitude spectra, two-channel Bode gain and
// phase, open-loop characteristics, a Bode plausibility check and
// relative-band smoothing of frequency curves.
//
// Every routine works on one global analysis state, so one analysis runs at
// a time: callers use the library from one thread. Every buffer belongs to
// the caller. The int routines return one of the codes below.

#include "FftExport.h"

namespace orvane {

enum ResultCode : int {
    kOk = 0,
    kNearZeroDenominator = 2, // open loop: channel 1, 2 or 4 has no signal at a bin
    kNoSamples = 4,           // a transform of 0 samples
    kInvalidArgument = 5,     // null pointer, length or rate out of range, zero magnitude in a Bode pair
    kNotArmed = 6,            // Bode call without setSpeedAmplitude just before
};

enum WindowType : int {
    kWindowRectangular = 1,
    kWindowHann = 2,
    kWindowHamming = 3,
    kWindowTriangular = 4, // any other selector acts as rectangular
};

// Window applied by every later transform, stored unchecked.
TW_FFT_API void setSampleWindow(int selector);

// Path of the analysis dump file written by getBodeGraph, getNewBodeGraph
// and getOpenLoopFC; an empty path switches dumping off. A null path or one
// of 260 bytes or more is refused and also switches dumping off.
TW_FFT_API void saveAnalyzedData(const char* path);

// Stores the excitation amplitude and arms the next Bode call.
TW_FFT_API void setSpeedAmplitude(double amplitude);
// Same with values[0]; 5 when values is null or n is not in 1..4096.
TW_FFT_API int setSpeedAmplitude(const double* values, int n);

// Single-sided amplitude spectrum of n samples, n a power of two from 1 to
// 4096: count = n/2 bins from bin 1 (the DC bin is not reported),
// freq[i] = (i+1)*fs/n. 5 for any other n and for a sample that is NaN or
// infinite.
TW_FFT_API int getSpectrumGraph(const double* samples, int n, double fs, double* freq,
                                double* amplitude, int& count);

// Gain (dB) and phase (degrees, in (-360, 90]) of a recorded signal against
// its reference. data holds 8192 samples: the signal in data[0..4095], the
// reference in data[4096..8191]; n (1..8192) sets the frequency step 2*fs/n.
// count = 2048. Needs setSpeedAmplitude just before (else 6).
TW_FFT_API int getNewBodeGraph(const double* data, int n, double fs, double* freq, double* gain,
                               double* phase, int& count);

// Gain against the excitation amplitude and phase (degrees, in [-180, 180))
// against the built-in multisine of the rate int(fs) (4000, 5000, 6000,
// 8000, 10000, 12000 or 16000 Hz, P = 512, 512, 1024, 1024, 2048, 2048,
// 2048 points). data holds 2P samples; n (1..4096) is normally 2P.
// count = P. Needs setSpeedAmplitude just before (else 6).
TW_FFT_API int getBodeGraph(const double* data, int n, double fs, double* freq, double* gain,
                            double* phase, int& count);

// Frequency characteristics of a loop broken into three stages from five
// signals held in five blocks of 4096 samples (data holds 20480 samples);
// the first n/5 samples of each block are analysed (n at most 20480).
// Stage 1 is channel 2 over 1, stage 2 channel 3 over 2, stage 3 channel 5
// over 4; the sums are the open-loop characteristic. Stage outputs may be
// null. count = (n/5)/2.
TW_FFT_API int getOpenLoopFC(const double* data, int n, double fs, double* freq, double* gain1,
                             double* phase1, double* gain2, double* phase2, double* gain3,
                             double* phase3, double* gainSum, double* phaseSum, int& count);

// Compares the mean low-band (bins 2..21) and high-band (bins 513..1024)
// levels of two 2048-sample channels held in data[0..4095]. verdict: 1 when
// channel 1 rises, 2 when channel 2 falls by more than 10 dB, else 0.
TW_FFT_API int checkBodeGraph(const double* data, double fs, int& verdict, double& lowLevel1,
                              double& highLevel1, double& lowLevel2, double& highLevel2);

// Mean over the band f*(1 -+ percent/100) around every point.
TW_FFT_API int smooth(const double* freq, const double* values, double* out, int n,
                      double percent);
TW_FFT_API int smooth(const double* freq, const double* gain, const double* phase, int n,
                      double percent, double* gainOut, double* phaseOut);

} // namespace orvane

// Probes: fnorvane() always returns 42; norvane is 0 at load.
TW_FFT_API int fnorvane();
extern TW_FFT_API int norvane;
