#pragma once
#include <cstdint>
#include <string>

// The electronic gear ratio P1303 / P1305 and the transmission calculators
// that turn the mechanics into a command count per motor revolution.
namespace gearratio {

enum class Transmission { BallScrew = 0, Disc = 1, Belt = 2, RackAndPinion = 3, RollerBelt = 4 };
enum class Calculator { Lead, Angle, Circumference };
Calculator CalculatorOf(Transmission t);

// A transmission page's fields.
struct Mechanics {
  double pitch = 1.0;          // P, mm (no such field on the disc)
  uint32_t n = 1, m = 1;       // mechanical gear ratio N / M
  uint32_t perRevolution = 10000;  // command units per load revolution
  double increment = 0.0001;   // d: mm per pulse (degrees per pulse on the disc)
  bool byIncrement = true;     // the increment per pulse is chosen (else the count)
};
Mechanics InitialMechanics(Transmission t);

// The result of one calculation.
struct Count {
  bool ok = false;        // a count was produced
  int64_t value = 0;      // truncated toward zero
  std::string error;      // why no count (empty: nothing to compute, N/M or d not above 0)
};
// With the increment chosen: lead (P / d) / r, angle (360 / d) / r,
// circumference (P x 3.14 / d) / r with r = N / M; else the count per load
// revolution as it stands. A count below 1 or beyond the 32-bit range is
// refused with a message (it would be the denominator of the gear).
Count Calculate(Calculator c, const Mechanics& m);

// Ratio of two unsigned 32-bit fields in double precision; false for a
// denominator of 0.
bool Ratio(uint32_t numerator, uint32_t denominator, double& ratio);

// The pair written to P1303 / P1305 refused when a value is below 1 or
// beyond 32 bits; empty when it may be written, else the message naming
// the parameter code.
std::string CheckGearPair(uint64_t numerator, uint64_t denominator);

// A drive value to a 32-bit field: truncated toward zero, low 32 bits of
// the integer; a value that is not a number gives 0.
uint32_t Low32(double value);

// The "%.15g" form the card shows ratios in.
std::string RatioText(double ratio);

}  // namespace gearratio
