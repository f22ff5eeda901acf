#include "MotionUnits.h"

#include <cmath>
#include <cstdio>

namespace motionunits {

double ToUser(int64_t counts, double scale, bool linear) {
  if (!(scale > 0)) return 0;
  return linear ? static_cast<double>(counts) * scale : static_cast<double>(counts) / scale;
}

int64_t ToCounts(double user, double scale, bool linear) {
  if (!(scale > 0) || !std::isfinite(user)) return 0;
  const double c = linear ? user / scale : user * scale;
  if (c >= 9.2e18) return INT64_MAX;
  if (c <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(std::trunc(c));
}

std::string UserText(int64_t counts, double scale, bool linear) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", ToUser(counts, scale, linear));
  return buf;
}

std::string CountText(int64_t counts) { return std::to_string(counts); }

int64_t RampPerThousand(int64_t timeMs, int64_t speed) { return speed > 0 ? timeMs * 1000 / speed : 0; }

}  // namespace motionunits
