#include "CFFTCurve.h"

#include <algorithm>

CFFTCurve::CFFTCurve() : m_values(new float[kCapacity]), m_points(new Point[kCapacity]) { ClearData(); }

void CFFTCurve::SetShow(int show) {
  m_show = show;
  if (m_link == nullptr) return;
  // Hiding always reaches the compare curve; showing only while the link is active.
  if (m_linkActive != 0 || show == 0) m_link->SetShow(show);
}

void CFFTCurve::SetStyle(int style) {
  m_style = style;
  if (m_link != nullptr) m_link->SetStyle(style);
}

int CFFTCurve::SetName(const std::string& name) {
  m_name = name;
  if (m_link != nullptr) m_link->SetName(name);
  return 1;
}

int CFFTCurve::SetLabel(const std::string& label) {
  m_label = label;
  if (m_link != nullptr) m_link->SetLabel(label);
  return 1;
}

void CFFTCurve::SetOrgYRange(float max, float min) {
  m_orgRange = {max, min};
  if (m_link != nullptr) m_link->SetOrgYRange(max, min);
}

void CFFTCurve::SetYRange(float max, float min) {
  m_range = {max, min};
  if (m_link != nullptr) m_link->SetYRange(max, min);
}

float CFFTCurve::GetPointDistance(const Pixel* a, const Pixel* b) { return curvepoints::Distance(a->x, a->y, b->x, b->y); }

void CFFTCurve::AddValue(float v) {
  if (m_index >= kCapacity) m_index = 0;
  m_values[static_cast<size_t>(m_index++)] = v;
}

void CFFTCurve::SetLinkActive(int active) {
  if (m_link == nullptr) return;
  m_linkActive = active != 0 ? 1 : 0;
  m_link->SetShow(m_linkActive != 0 && m_show != 0 ? 1 : 0);
}

bool CFFTCurve::HitTest(int first, int last, const Pixel* pt) {
  if (pt == nullptr) return false;
  return curvepoints::Hit(m_points.get(), kCapacity, first, last, pt->x, pt->y, [&](int i) {
    const Pixel p{m_points[static_cast<size_t>(i)].x, m_points[static_cast<size_t>(i)].y};
    return GetPointDistance(pt, &p);
  });
}

void CFFTCurve::InvalidatePoints(int first, int last) { curvepoints::Invalidate(m_points.get(), kCapacity, first, last); }

void CFFTCurve::ClearData() {
  std::fill(m_values.get(), m_values.get() + kCapacity, 0.0f);
  std::fill(m_points.get(), m_points.get() + kCapacity, Point{});
  m_index = 0;
}
