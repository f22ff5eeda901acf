#include "CompensationTable.h"

#include <cstddef>

namespace precision {

void DeriveTableGeometry(CompensationTable& t, AxisKind kind) {
  const auto n = t.rows.size();
  if (n >= 1) t.start = t.rows[0].position;
  if (n >= 2) t.interval = t.rows[1].position - t.rows[0].position;
  t.count = static_cast<int>(kind == AxisKind::BallScrew ? n / 2 : n);
}

void RecomputeRowPositions(CompensationTable& t, AxisKind kind) {
  const std::size_t n = t.rows.size();
  const std::size_t forward = kind == AxisKind::BallScrew ? n - n / 2 : n;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t step = i < forward ? i : n - 1 - i;
    t.rows[i].position = t.start + static_cast<double>(step) * t.interval;
  }
}

}  // namespace precision
