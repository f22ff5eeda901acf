#pragma once
#include <cstdint>
#include <string>

// Positions and distances are kept in encoder counts; the user unit is the
// revolution (rotary: scale = counts per revolution) or the millimetre
// (linear: scale = millimetres per count).
namespace motionunits {

constexpr int64_t kMaxDistance = int64_t(1) << 30;

// Zero or negative scales convert nothing (callers refuse them first).
double ToUser(int64_t counts, double scale, bool linear);
// Truncated toward zero, as the drive's counts are whole.
int64_t ToCounts(double user, double scale, bool linear);
std::string UserText(int64_t counts, double scale, bool linear);  // "%.4f"
std::string CountText(int64_t counts);

// acceleration time x 1000 / speed, truncated; speed must be positive.
int64_t RampPerThousand(int64_t timeMs, int64_t speed);

}  // namespace motionunits
