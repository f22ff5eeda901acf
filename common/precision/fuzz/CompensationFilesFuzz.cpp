// The compensation and laser file readers on arbitrary text: every reader
// either refuses or gives a table within the drive's bounds, which its own
// compensation file gives back whole.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "CompensationFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > precision::kMaxFileBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int reader = 0; reader < 4; ++reader) {
    precision::CompensationTable t;
    precision::FileResult r;
    switch (reader) {
      case 0: r = precision::ReadCpsText(text, t); break;
      case 1: r = precision::ReadRtlText(text, t, false); break;
      case 2: r = precision::ReadRtlText(text, t, true); break;
      default: r = precision::ReadRtyText(text, t); break;
    }
    if (!r.ok && !t.rows.empty()) std::abort();
    if (t.rows.size() > static_cast<size_t>(precision::kTableWords)) std::abort();
    for (const auto& p : t.rows)
      if (!std::isfinite(p.position) || !std::isfinite(p.compensation)) std::abort();
    // A table taken reads back whole from the compensation file it makes.
    if (r.ok && !t.rows.empty()) {
      precision::CompensationTable back;
      if (!precision::ReadCpsText(precision::CpsText(t), back) || back.rows.size() != t.rows.size()) std::abort();
    }
    const precision::AxisKind kind = reader == 2 ? precision::AxisKind::BallScrew : precision::AxisKind::Linear;
    precision::DeriveTableGeometry(t, kind);
    precision::RecomputeRowPositions(t, kind);
    (void)precision::CpsText(t);
  }
  return 0;
}
