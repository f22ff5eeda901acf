// The pitch-error compensation table as the precision screens hold it: one
// row per measuring point, with the table geometry the drive's header
// registers describe.
#pragma once

#include <cstdint>
#include <vector>

namespace precision {

// The three axis kinds. They share one design and differ in units and in
// the layout of the table.
enum class AxisKind { BallScrew, Rotary, Linear };

// Largest number of table words the drive and the transfer buffer hold.
constexpr int kTableWords = 2000;

struct CompensationPoint {
  int32_t index = 0;
  double position = 0;      // mm, or degrees on a rotary axis
  double compensation = 0;  // µm, or 0.001 rad on a rotary axis
};

struct CompensationTable {
  std::vector<CompensationPoint> rows;
  double start = 0;
  int count = 0;  // points per direction
  double interval = 0;
  double backlash = 0;  // ball screw: µm
};

// Rows a table of `points` points has on an axis of this kind.
inline int RowsForPoints(AxisKind kind, int points) { return kind == AxisKind::BallScrew ? 2 * points : points; }
// Largest point count the drive takes on an axis of this kind.
inline int MaxPoints(AxisKind kind) { return kind == AxisKind::BallScrew ? kTableWords / 2 : kTableWords; }

// After a load: start from row 0, interval from rows 0 and 1 (two rows or
// more), count from the rows (half of them on a ball screw).
void DeriveTableGeometry(CompensationTable& table, AxisKind kind);
// Row i gets start + i x interval; on a ball screw the reverse rows (the
// second half) get the forward rows' positions from the highest down, so
// the two halves keep covering the same positions.
void RecomputeRowPositions(CompensationTable& table, AxisKind kind);

}  // namespace precision
