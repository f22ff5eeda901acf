// The .frf text file: sample frequency, excitation amplitude, test type and
// point count, one a line, then "frequency<TAB>phase<TAB>gain" per point.
#pragma once

#include <cstdio>
#include <string>

#include "FileReplace.h"

namespace frf {

struct FrfFileHeader {
  int sampleFrequency = 0;
  int amplitude = 0;
  int testType = 0;
  int count = 0;
};

// What a curve point may hold to be drawn and analysed: a finite frequency
// above 0 and up to kMaxFrequency Hz, a finite gain within +-kMaxGain dB and
// a finite phase within +-kMaxPhase degrees. Anything beyond (1e308, or a
// value that becomes infinite as a float) would stretch the chart's axes
// without end.
constexpr double kMaxFrequency = 1e6;
constexpr double kMaxGain = 1000.0;
constexpr double kMaxPhase = 3600.0;
bool IsCurvePoint(double frequency, double phase, double gain);

// The four header lines, then count points (six decimals), CR LF line ends.
std::string FrfFileText(const FrfFileHeader& header, const double* frequency, const double* phase,
                        const double* gain);
// Replaces the whole file (tw::ReplaceFile); a failed write or close is
// reported, and the former file then stays whole.
tw::ReplaceResult WriteFrfFile(const std::string& path, const FrfFileHeader& header, const double* frequency,
                               const double* phase, const double* gain);

enum class FrfReadResult {
  Ok,
  CannotOpen,
  BadHeader,   // one of the four header lines is not a whole number
  BadCount,    // negative, or more points than the arrays hold
  Truncated,   // the file ends before its count of points
  BadPoint,    // a value that is no number, or a point IsCurvePoint refuses
  ExtraPoints, // more values follow the count of points: the count is wrong
  CutShort,    // the last line has no line end: the file may be cut short there
};

struct FrfReadDetail {
  int count = 0;       // the point count the file gives
  int pointsRead = 0;  // whole points before the file ended (Truncated)
  int badPoint = -1;   // 0-based index of the refused point (BadPoint)
};

// Reads a file into arrays of `capacity` points. Only a whole, valid file is
// taken: on any refusal the header and the arrays stay as they were. A point
// is taken only when it is still a curve point as the writer prints it (six
// decimals), so every file taken is written again as one that reads back.
FrfReadResult ReadFrfFile(const std::string& path, FrfFileHeader& header, double* frequency, double* phase,
                          double* gain, int capacity, FrfReadDetail* detail = nullptr);

}  // namespace frf
