#include "CompensationTable.h"

#include <cstddef>

namespace precision {

void DeriveTableGeometry(CompensationTable& t, AxisKind kind) {
  const auto n = t.rows.size();
  if (n >= 1) t.start = t.rows[0].position;
  if (n >= 2) t.interval = t.rows[1].position - t.rows[0].position;
  t.count = static_cast<int>(kind == AxisKind::BallScrew ? n / 2 : n);
}

void RecomputeRowPositions(CompensationTable& t) {
  for (std::size_t i = 0; i < t.rows.size(); ++i) t.rows[i].position = t.start + static_cast<double>(i) * t.interval;
}

}  // namespace precision
