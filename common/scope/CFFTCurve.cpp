#include "CFFTCurve.h"

#include <algorithm>

CFFTCurve::CFFTCurve() : m_values(new float[kCapacity]), m_points(new Point[kCapacity]) { ClearData(); }

void CFFTCurve::AddValue(float v) {
  if (m_index >= kCapacity) m_index = 0;
  m_values[static_cast<size_t>(m_index++)] = v;
}

void CFFTCurve::ClearData() {
  std::fill(m_values.get(), m_values.get() + kCapacity, 0.0f);
  std::fill(m_points.get(), m_points.get() + kCapacity, Point{});
  m_index = 0;
}
