// The motor overload curve: 55 current levels with the time the motor may
// carry each, the drive's 60-register block at 0xFFC0 and the .mto files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OverloadPoint {
  int index = 0;        // 1-based row number
  double current = 0;   // percent of the rated current
  double time = 0;      // seconds

  bool operator==(const OverloadPoint&) const = default;
};

struct OverloadCurveData {
  int motorId = 0;
  double power = 0;  // kW, or A for a direct-drive motor
  std::vector<OverloadPoint> points;
};

namespace overload {

constexpr int kPoints = 55;
constexpr int kBlockWords = 60;
constexpr uint16_t kBlockStart = 0xFFC0;
constexpr double kMaxTime = 6553.5;

// Current of block point i (0-based): 115 + 6.4 i percent.
double BlockCurrent(int i);
// Power or current as the block and the files carry it: x 100, rounded to
// the nearest hundredth (the same on save and on download).
uint16_t PowerWord(double power);

// The 120 bytes of the block, each word high byte first: ID, power x 100,
// three zero words, the times of the first 55 points in 0.1 s (fewer
// points leave zeros).
std::vector<uint8_t> EncodeBlock(const OverloadCurveData& curve);
// The curve of a block read back (55 points at the fixed currents); false
// for fewer than 120 bytes.
bool DecodeBlock(const uint8_t* bytes, size_t size, OverloadCurveData& out);

// "MotorType:%d", "Power:%d", "Data", then "%f %f" per point; CR LF.
std::string FormatMtoFile(const OverloadCurveData& curve);
// Reads the keys and the data lines. Only a whole curve is taken: both keys
// once each and wholly integers, "Data", then at least one and at most
// maxPoints lines of two decimal numbers (blank lines only after them), the
// last line ended (else the file may be cut short). Anything else gives ID
// 0, value 0 and no points, and the reason in `error`.
OverloadCurveData ParseMtoFile(const std::string& text, size_t maxPoints = 10000, std::string* error = nullptr);
// File name proposed on save: "%s_%dW" of the ID text and the value x 1000.
std::string ProposedFileName(const std::string& idText, double power);

// The range a new time of row r must keep: [next row's time, previous row's
// time], a missing neighbour giving no bound, and always [0, 6553.5].
bool TimeFits(const std::vector<OverloadPoint>& points, size_t row, double time);
// Points of the compressed preview: (current x compression / 100,
// time x gain / 100) of every point whose time is not negative.
std::vector<std::pair<double, double>> CompressedCurve(const std::vector<OverloadPoint>& points, int compression,
                                                       int gain);

}  // namespace overload
