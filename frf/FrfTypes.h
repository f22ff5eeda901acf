// Records of the frequency-response analysis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frf {

constexpr int kRunBytes = 65536;        // one run's sample memory
constexpr int kRunSamples = 32768;      // signed 16-bit samples of one run
constexpr int kSegmentSamples = 8192;   // response page, then reference page
constexpr int kBodeCapacity = 8192;     // points a BodeData holds
constexpr int kCurvePoints = 32768;     // points of a displayed or stored curve
constexpr int kBlocksPerRun = 512;
constexpr int kBlocksPerPage = 64;

// Run status of the test (and of one run's analysis).
enum FrfStatus : int {
  kStatusCommunication = 0,  // a drive access failed, or memory was not obtained
  kStatusDone = 1,
  kStatusInvalidData = 2,    // invalid sample frequency
  kStatusBodeFailed = 3,     // a segment's Bode analysis failed
  kStatusDriveError = 4,     // the drive reported an error
};

// Test types as the test-type list orders them (the drive gets index + 1).
enum FrfTestType : int { kClosedLoop = 0, kOpenLoop = 1, kMechanical = 2 };

// One segment's Bode result.
struct BodeData {
  std::vector<double> frequency = std::vector<double>(kBodeCapacity);
  std::vector<double> gain = std::vector<double>(kBodeCapacity);
  std::vector<double> phase = std::vector<double>(kBodeCapacity);
  int count = 0;
  void Reset();
};

// One run's analysed curve; all items of a test share one frequency axis.
struct FltResultItem {
  std::vector<double> gain = std::vector<double>(kCurvePoints);
  std::vector<double> phase = std::vector<double>(kCurvePoints);
  int count = 0;
};

// A displayed curve: frequency axis, gain (dB) and phase (degrees).
struct FrfCurve {
  std::vector<double> frequency = std::vector<double>(kCurvePoints);
  std::vector<double> gain = std::vector<double>(kCurvePoints);
  std::vector<double> phase = std::vector<double>(kCurvePoints);
  int count = 0;
  void Clear();
};

// One comparison curve of the comparison list.
struct AnalyseDataHistoryItem {
  uint32_t colour = 0;  // 0x00BBGGRR
  std::string name;     // local time "%04d%02d%02d%02d%02d%02d%03d"
  std::vector<double> frequency = std::vector<double>(kCurvePoints);
  std::vector<double> gain = std::vector<double>(kCurvePoints);
  std::vector<double> phase = std::vector<double>(kCurvePoints);
  int count = 0;
};

}  // namespace frf

namespace frf {

// Colour of a new comparison curve by its position in the comparison list
// (0x00BBGGRR); positions past the table take the last colour.
inline uint32_t CompareColour(int position) {
  static const uint32_t kColours[5] = {
      0x000000FFu,                                  // 255, 0, 0
      117u | (122u << 8) | (138u << 16),            // 117, 122, 138
      210u | (100u << 8) | (78u << 16),             // 210, 100, 78
      26u | (146u << 8) | (178u << 16),             // 26, 146, 178
      46u | (125u << 8) | (187u << 16),             // 46, 125, 187
  };
  if (position < 0) position = 0;
  return kColours[position > 4 ? 4 : position];
}

}  // namespace frf
