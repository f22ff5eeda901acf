// The screen points a curve records while it is drawn, and the hit test of
// a click against them: how near a click must come to a curve, the same
// for every curve whatever holds its samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

// One screen point of a curve, as recorded for hit testing.
struct CurvePoint {
  int x = 0;
  int y = 0;
  int valid = 0;
};

namespace curvepoints {

// How near, in pixels, a click must come to a curve.
constexpr int kReach = 8;

// Euclidean distance of two screen points: the squares formed in integers,
// summed and rooted in floating point.
inline float Distance(int ax, int ay, int bx, int by) {
  const long long dx = static_cast<long long>(ax) - bx;
  const long long dy = static_cast<long long>(ay) - by;
  return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

// Whether the click (px, py) lies on the curve drawn through the valid
// points first..last of a store of capacity points; distanceTo(i) is the
// distance from the click to point i. False for a range that leaves the
// store or holds fewer than two points.
template <class DistanceTo>
bool Hit(const CurvePoint* points, int capacity, int first, int last, int px, int py, DistanceTo distanceTo) {
  if (points == nullptr || first < 0 || first >= capacity || last >= capacity || first >= last) return false;
  // next: the first valid point right of the click; prev: the last valid
  // one before it at or left of the click (first when there is none).
  int next = -1;
  int prev = -1;
  for (int i = first; i <= last; ++i) {
    if (!points[i].valid) continue;
    if (points[i].x > px) {
      next = i;
      break;
    }
    prev = i;
  }
  if (prev < 0) prev = first;
  if (next == first) return distanceTo(first) < kReach;
  if (next < 0) return distanceTo(prev) < kReach;
  if (distanceTo(next) < kReach || distanceTo(prev) < kReach) return true;
  const float x1 = static_cast<float>(points[prev].x), y1 = static_cast<float>(points[prev].y);
  const float x2 = static_cast<float>(points[next].x), y2 = static_cast<float>(points[next].y);
  if (x2 - x1 >= kReach) {
    // The line through prev and next, at the click's x.
    const float y = (x2 * y1 - x1 * y2) / (x2 - x1) + (y2 - y1) / (x2 - x1) * static_cast<float>(px);
    return std::abs(static_cast<int>(y - static_cast<float>(py))) < kReach;
  }
  // Two points closer than the reach side by side: a steep stretch.
  const int lo = std::min(points[prev].y, points[next].y);
  const int hi = std::max(points[prev].y, points[next].y);
  return py > lo && py < hi;
}

// Clears the valid flag of points first..last; nothing when the range
// leaves the store or is reversed. Only points that were valid are
// written, so the untouched part of a large store stays untouched.
inline void Invalidate(CurvePoint* points, int capacity, int first, int last) {
  if (points == nullptr || first < 0 || last > capacity - 1 || last < first) return;
  for (int i = first; i <= last; ++i)
    if (points[i].valid != 0) points[i].valid = 0;
}

}  // namespace curvepoints
