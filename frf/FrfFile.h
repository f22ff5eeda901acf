// The .frf text file: sample frequency, excitation amplitude, test type and
// point count, one a line, then "frequency<TAB>phase<TAB>gain" per point.
#pragma once

#include <cstdio>
#include <string>

namespace frf {

struct FrfFileHeader {
  int sampleFrequency = 0;
  int amplitude = 0;
  int testType = 0;
  int count = 0;
};

// The four header lines, then count points (six decimals).
void WriteDataToFile(std::FILE* file, const FrfFileHeader& header, const double* frequency, const double* phase,
                     const double* gain);
// Writes the whole file; false when it cannot be opened.
bool WriteFrfFile(const std::string& path, const FrfFileHeader& header, const double* frequency,
                  const double* phase, const double* gain);

enum class FrfReadResult { Ok, CannotOpen, BadCount };

// Reads a file into arrays of `capacity` points. A point count that is
// negative or larger than the arrays is refused before any point is read
// (header and arrays then stay as they were). Values that cannot be read
// keep what the arrays held.
FrfReadResult ReadFrfFile(const std::string& path, FrfFileHeader& header, double* frequency, double* phase,
                          double* gain, int capacity);

}  // namespace frf
