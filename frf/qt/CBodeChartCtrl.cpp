#include "CBodeChartCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "FrfFile.h"
#include "FrfRules.h"

namespace {

constexpr int kLeft = 62, kRight = 18, kTop = 30, kGap = 24, kBottom = 40;
const QColor kBackground(16, 20, 24);
const QColor kPlotArea(4, 6, 8);
const QColor kMajorGrid(70, 84, 78);
const QColor kMinorGrid(34, 42, 40);
const QColor kAxisText(196, 204, 200);
const QColor kDecoration(255, 120, 60);
const QColor kGuide(220, 60, 60);

// What the chart draws and scales its axes to: points frf::IsCurvePoint
// would take (anything else would stretch an axis without end).
bool Drawable(const QPointF& p, bool gain) {
  const double limit = gain ? frf::kMaxGain : frf::kMaxPhase;
  return std::isfinite(p.x()) && p.x() > 0.0 && p.x() <= frf::kMaxFrequency && std::isfinite(p.y()) &&
         std::abs(p.y()) <= limit;
}

// Every axis walk ends after this many lines, whatever the ranges hold.
constexpr int kMaxAxisLines = 64;

QString Hz(double f) {
  if (f >= 1000.0) return QString::number(f / 1000.0, 'g', 3) + "k";
  return QString::number(f, 'g', 3);
}

}  // namespace

const QColor CBodeChartCtrl::kGainColour(255, 214, 0);
const QColor CBodeChartCtrl::kPhaseColour(0, 200, 255);

CBodeChartCtrl::CBodeChartCtrl(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 240);
}

void CBodeChartCtrl::Clear() {
  m_gain.clear();
  m_phase.clear();
  m_closeLoopArea = m_bandwidth = m_line6Db = m_angle30 = m_margin = m_gainMaxLabel = false;
}

void CBodeChartCtrl::AddGainData(float frequency, float gain) { m_gain.emplace_back(frequency, gain); }
void CBodeChartCtrl::AddPhaseData(float frequency, float phase) { m_phase.emplace_back(frequency, phase); }

void CBodeChartCtrl::InvalidatePlot() {
  ++m_plots;
  UpdateRanges();
  update();
}

void CBodeChartCtrl::ShowCloseLoopArea(bool on) { m_closeLoopArea = on; }
void CBodeChartCtrl::ShowBandwidth() { m_bandwidth = true; }
void CBodeChartCtrl::Show6DbLine(bool on) { m_line6Db = on; }
void CBodeChartCtrl::ShowAngle30Line(bool on) { m_angle30 = on; }
void CBodeChartCtrl::ShowMargin() { m_margin = true; }
void CBodeChartCtrl::ShowGainMaxLimitLabel() { m_gainMaxLabel = true; }
void CBodeChartCtrl::ShowMarker(bool on) { m_marker = on; }

std::vector<double> CBodeChartCtrl::Column(const std::vector<QPointF>& points, bool y) const {
  std::vector<double> out;
  out.reserve(points.size());
  for (const QPointF& p : points) out.push_back(y ? p.y() : p.x());
  return out;
}

int CBodeChartCtrl::GetFirstResonateFrequnce() const {
  const auto f = Column(m_gain, false), g = Column(m_gain, true);
  return frf::FirstResonance(f.data(), g.data(), static_cast<int>(f.size()));
}

int CBodeChartCtrl::GetSecondResonateFrequnce() const {
  const auto f = Column(m_gain, false), g = Column(m_gain, true);
  return frf::SecondResonance(f.data(), g.data(), static_cast<int>(f.size()));
}

void CBodeChartCtrl::CreateGainLine(const QString& name, uint8_t red, uint8_t green, uint8_t blue, const double* gain,
                                    const double* phase, const double* frequency, int count) {
  CompareLine line;
  line.name = name;
  line.colour = QColor(red, green, blue);
  for (int i = 0; i < count; ++i) {
    line.gain.emplace_back(frequency[i], gain[i]);
    line.phase.emplace_back(frequency[i], phase[i]);
  }
  RemoveCompareline(name);
  m_lines.push_back(std::move(line));
  UpdateRanges();
  update();
}

void CBodeChartCtrl::ShowCompareline(const QString& name, bool show) {
  for (CompareLine& l : m_lines)
    if (l.name == name) l.visible = show;
  UpdateRanges();
  update();
}

void CBodeChartCtrl::RemoveCompareline(const QString& name) {
  m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(), [&](const CompareLine& l) { return l.name == name; }),
                m_lines.end());
  UpdateRanges();
  update();
}

const CBodeChartCtrl::CompareLine* CBodeChartCtrl::Find(const QString& name) const {
  for (const CompareLine& l : m_lines)
    if (l.name == name) return &l;
  return nullptr;
}

bool CBodeChartCtrl::HasCompareline(const QString& name) const { return Find(name) != nullptr; }
bool CBodeChartCtrl::IsComparelineVisible(const QString& name) const {
  const CompareLine* l = Find(name);
  return l && l->visible;
}
QColor CBodeChartCtrl::ComparelineColor(const QString& name) const {
  const CompareLine* l = Find(name);
  return l ? l->colour : QColor();
}

// ---------------------------------------------------------------- geometry

QRect CBodeChartCtrl::GainPane() const {
  const int h = height() - kTop - kBottom - kGap;
  return QRect(kLeft, kTop, std::max(10, width() - kLeft - kRight), std::max(10, h * 55 / 100));
}

QRect CBodeChartCtrl::PhasePane() const {
  const QRect g = GainPane();
  const int h = height() - kTop - kBottom - kGap;
  return QRect(kLeft, g.bottom() + 1 + kGap, g.width(), std::max(10, h - g.height()));
}

int CBodeChartCtrl::FrequencyToX(double frequency) const {
  const QRect r = GainPane();
  const double t = (std::log10(std::max(frequency, 1e-9)) - std::log10(m_fLo)) / (std::log10(m_fHi) - std::log10(m_fLo));
  return r.left() + static_cast<int>(std::lround(t * (r.width() - 1)));
}

double CBodeChartCtrl::XToFrequency(int x) const {
  const QRect r = GainPane();
  const double t = double(x - r.left()) / std::max(1, r.width() - 1);
  return std::pow(10.0, std::log10(m_fLo) + t * (std::log10(m_fHi) - std::log10(m_fLo)));
}

int CBodeChartCtrl::GainToY(double gain) const {
  const QRect r = GainPane();
  return r.top() + static_cast<int>(std::lround((m_gHi - gain) / (m_gHi - m_gLo) * (r.height() - 1)));
}

int CBodeChartCtrl::PhaseToY(double phase) const {
  const QRect r = PhasePane();
  return r.top() + static_cast<int>(std::lround((m_pHi - phase) / (m_pHi - m_pLo) * (r.height() - 1)));
}

void CBodeChartCtrl::UpdateRanges() {
  double fLo = 1e300, fHi = 0.0, gLo = 1e300, gHi = -1e300, pLo = 1e300, pHi = -1e300;
  auto take = [&](const std::vector<QPointF>& pts, bool gain, double& lo, double& hi) {
    for (const QPointF& p : pts) {
      if (!Drawable(p, gain)) continue;
      fLo = std::min(fLo, p.x());
      fHi = std::max(fHi, p.x());
      lo = std::min(lo, p.y());
      hi = std::max(hi, p.y());
    }
  };
  take(m_gain, true, gLo, gHi);
  take(m_phase, false, pLo, pHi);
  for (const CompareLine& l : m_lines)
    if (l.visible) {
      take(l.gain, true, gLo, gHi);
      take(l.phase, false, pLo, pHi);
    }
  if (fHi > 0.0) {
    // The axis spans the data, not the decades round them.
    m_fLo = fLo;
    m_fHi = fHi;
    if (m_fHi <= m_fLo * 1.01) {
      m_fLo /= 2.0;
      m_fHi *= 2.0;
    }
  } else {
    m_fLo = 1.0;
    m_fHi = 10000.0;
  }
  if (gHi >= gLo) {
    if (m_line6Db) gLo = std::min(gLo, -6.0);
    m_gLo = std::floor(gLo / 10.0) * 10.0;
    m_gHi = std::ceil(gHi / 10.0) * 10.0;
    if (m_gHi - m_gLo < 40.0) m_gLo = m_gHi - 40.0;
  } else {
    m_gLo = -60.0;
    m_gHi = 20.0;
  }
  const double gSpan = m_gHi - m_gLo;
  m_gStep = gSpan > 160 ? 40.0 : gSpan > 80 ? 20.0 : 10.0;
  if (pHi >= pLo) {
    m_pLo = std::floor(pLo / 90.0) * 90.0;
    m_pHi = std::ceil(pHi / 90.0) * 90.0;
    if (m_pHi - m_pLo < 180.0) m_pLo = m_pHi - 180.0;
  } else {
    m_pLo = -360.0;
    m_pHi = 90.0;
  }
  m_pStep = (m_pHi - m_pLo) > 360.0 ? 90.0 : 45.0;
}

// ---------------------------------------------------------------- painting

void CBodeChartCtrl::DrawPane(QPainter& p, const QRect& pane, double lo, double hi, double step,
                              const QString& unit) const {
  p.fillRect(pane, kPlotArea);
  // Logarithmic frequency grid: decades strong, 2..9 faint.
  int decades = 0;
  for (double decade = FirstDecade(); decade < m_fHi * 1.001 && decades < kMaxAxisLines; decade *= 10.0, ++decades) {
    for (int m = 1; m < 10; ++m) {
      const double f = decade * m;
      if (f < m_fLo * 0.999 || f > m_fHi * 1.001) continue;
      const int x = FrequencyToX(f);
      p.setPen(QPen(m == 1 ? kMajorGrid : kMinorGrid, 1));
      p.drawLine(x, pane.top(), x, pane.bottom());
    }
  }
  p.setPen(QPen(kMajorGrid, 1));
  p.drawLine(pane.right(), pane.top(), pane.right(), pane.bottom());
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  const int lines = step > 0.0 ? static_cast<int>(std::min<double>(kMaxAxisLines, std::floor((hi - lo) / step + 1e-9))) : 0;
  for (int k = 0; k <= lines; ++k) {
    const double v = lo + k * step;
    const int y = pane.top() + static_cast<int>(std::lround((hi - v) / (hi - lo) * (pane.height() - 1)));
    p.setPen(QPen(kMajorGrid, 1, std::abs(v) < 1e-9 ? Qt::SolidLine : Qt::DotLine));
    p.drawLine(pane.left(), y, pane.right(), y);
    p.setPen(kAxisText);
    p.drawText(QRect(0, y - 8, kLeft - 6, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', 0));
  }
  p.setPen(kAxisText);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(pane.left(), pane.top() - 20, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, unit);
  p.setPen(QPen(kMajorGrid, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(pane.adjusted(0, 0, -1, -1));
}

double CBodeChartCtrl::FirstDecade() const { return std::pow(10.0, std::floor(std::log10(m_fLo) + 1e-9)); }

// Labels at the decades, and between them at 2 and 5, or at every 1..9,
// as far as the axis has room for them side by side.
std::vector<double> CBodeChartCtrl::FrequencyLabels() const {
  QFont f = font();
  f.setPixelSize(11);
  const QFontMetrics fm(f);
  const int room = fm.horizontalAdvance(QStringLiteral("8.88k")) + 8;
  static const std::vector<int> kSteps[] = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 5}, {1}};
  std::vector<double> out;
  for (const std::vector<int>& steps : kSteps) {
    out.clear();
    int decades = 0;
    for (double decade = FirstDecade(); decade < m_fHi * 1.001 && decades < kMaxAxisLines; decade *= 10.0, ++decades)
      for (int m : steps) {
        const double v = decade * m;
        if (v >= m_fLo * 0.999 && v <= m_fHi * 1.001) out.push_back(v);
      }
    bool apart = true;
    for (size_t i = 1; i < out.size() && apart; ++i) apart = FrequencyToX(out[i]) - FrequencyToX(out[i - 1]) >= room;
    if (apart && out.size() >= 2) return out;
  }
  // Too narrow even for the decades: the ends of the data.
  return {m_fLo, m_fHi};
}

void CBodeChartCtrl::DrawFrequencyAxis(QPainter& p) const {
  const QRect ph = PhasePane();
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  p.setPen(kAxisText);
  for (double f : FrequencyLabels()) {
    const int x = FrequencyToX(f);
    p.drawText(QRect(x - 30, ph.bottom() + 4, 60, 14), Qt::AlignCenter, Hz(f));
  }
  p.drawText(QRect(ph.left(), ph.bottom() + 20, ph.width(), 16), Qt::AlignCenter, QStringLiteral("频率 (Hz)"));
}

void CBodeChartCtrl::DrawCurve(QPainter& p, const QRect& pane, const std::vector<QPointF>& points, bool gain,
                               const QColor& colour, Qt::PenStyle style, bool markers) const {
  if (points.empty()) return;
  QPainterPath path;
  bool started = false;
  double last = 0.0;
  for (const QPointF& pt : points) {
    if (!Drawable(pt, gain)) {
      started = false;
      continue;
    }
    // A phase that wraps by a turn is not joined across the pane.
    if (!gain && started && std::abs(pt.y() - last) > 180.0) started = false;
    last = pt.y();
    const QPointF q(FrequencyToX(pt.x()), gain ? GainToY(pt.y()) : PhaseToY(pt.y()));
    if (!started) path.moveTo(q);
    else path.lineTo(q);
    started = true;
  }
  p.save();
  p.setClipRect(pane.adjusted(1, 1, -1, -1));
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(colour, 1.5, style));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  if (markers) {
    p.setPen(QPen(colour, 1));
    for (const QPointF& pt : points)
      if (Drawable(pt, gain))
        p.drawRect(QRectF(FrequencyToX(pt.x()) - 1.5, (gain ? GainToY(pt.y()) : PhaseToY(pt.y())) - 1.5, 3, 3));
  }
  p.restore();
}

void CBodeChartCtrl::DrawDecorations(QPainter& p) const {
  const QRect g = GainPane(), ph = PhasePane();
  const auto f = Column(m_gain, false), gain = Column(m_gain, true);
  const int n = static_cast<int>(f.size());
  QFont font9 = font();
  font9.setPixelSize(12);
  p.setFont(font9);
  auto label = [&](int x, int y, const QString& text, const QColor& colour) {
    const QFontMetrics fm(font9);
    const int w = fm.horizontalAdvance(text) + 10;
    QRect box(std::clamp(x + 6, g.left() + 2, g.right() - w - 2), y, w, fm.height() + 4);
    p.fillRect(box, QColor(0, 0, 0, 190));
    p.setPen(colour);
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.drawText(box, Qt::AlignCenter, text);
  };

  if (m_closeLoopArea || m_bandwidth) {
    double level = 0.0;
    const double bw = frf::ClosedLoopBandwidth(f.data(), gain.data(), n, &level);
    if (m_closeLoopArea && n > 0) {
      const int x1 = bw > 0.0 ? FrequencyToX(bw) : g.right();
      QRect area(QPoint(g.left() + 1, GainToY(level + 3.0)), QPoint(x1, GainToY(level - 3.0)));
      p.fillRect(area.intersected(g), QColor(40, 160, 90, 60));
      p.setPen(QPen(QColor(60, 200, 120), 1, Qt::DashLine));
      p.drawLine(g.left(), GainToY(level - 3.0), g.right(), GainToY(level - 3.0));
    }
    if (m_bandwidth && bw > 0.0) {
      const int x = FrequencyToX(bw);
      p.setPen(QPen(kDecoration, 1, Qt::DashLine));
      p.drawLine(x, g.top(), x, g.bottom());
      p.drawLine(x, ph.top(), x, ph.bottom());
      label(x, g.top() + 22, QStringLiteral("带宽 %1 Hz").arg(bw, 0, 'f', 0), kDecoration);
    }
  }
  if (m_line6Db) {
    p.setPen(QPen(kGuide, 1, Qt::DashLine));
    const int y = GainToY(-6.0);
    p.drawLine(g.left(), y, g.right(), y);
    p.drawText(QRect(g.right() - 60, y - 16, 56, 14), Qt::AlignRight, QStringLiteral("-6 dB"));
  }
  if (m_angle30) {
    p.setPen(QPen(kGuide, 1, Qt::DashLine));
    for (double a : {-150.0, -210.0}) {
      if (a < m_pLo || a > m_pHi) continue;
      const int y = PhaseToY(a);
      p.drawLine(ph.left(), y, ph.right(), y);
      p.drawText(QRect(ph.right() - 80, y - 16, 76, 14), Qt::AlignRight, QStringLiteral("%1°").arg(a, 0, 'f', 0));
    }
  }
  if (m_margin) {
    const auto pf = Column(m_phase, false), pp = Column(m_phase, true);
    // Margins from the gain and phase curves at the gain curve's points.
    std::vector<double> phaseAt(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n && i < static_cast<int>(pp.size()); ++i) phaseAt[static_cast<size_t>(i)] = pp[static_cast<size_t>(i)];
    if (pf.size() == f.size()) {
      const frf::StabilityMargins m = frf::FindMargins(f.data(), gain.data(), phaseAt.data(), n);
      int y = g.top() + 44;
      if (m.hasGainCrossover) {
        const int x = FrequencyToX(m.gainCrossover);
        p.setPen(QPen(kDecoration, 1, Qt::DashLine));
        p.drawLine(x, g.top(), x, ph.bottom());
        label(x, y, QStringLiteral("相位裕量 %1° @ %2 Hz").arg(m.phaseMargin, 0, 'f', 1).arg(m.gainCrossover, 0, 'f', 0),
              kDecoration);
        y += 22;
      }
      if (m.hasPhaseCrossover) {
        const int x = FrequencyToX(m.phaseCrossover);
        p.setPen(QPen(QColor(255, 90, 200), 1, Qt::DashLine));
        p.drawLine(x, g.top(), x, ph.bottom());
        label(x, y, QStringLiteral("增益裕量 %1 dB @ %2 Hz").arg(m.gainMargin, 0, 'f', 1).arg(m.phaseCrossover, 0, 'f', 0),
              QColor(255, 90, 200));
      }
    }
  }
  if (m_gainMaxLabel && n > 0) {
    // The highest resonance peak; without one, the highest point above 20 Hz.
    const auto peaks = frf::FindResonances(f.data(), gain.data(), n);
    int best = -1;
    for (int i = 0; i < n; ++i) {
      const bool candidate = peaks.empty() ? f[static_cast<size_t>(i)] >= 20.0
                                           : std::any_of(peaks.begin(), peaks.end(), [&](const frf::Resonance& r) {
                                               return r.frequency == f[static_cast<size_t>(i)];
                                             });
      if (candidate && (best < 0 || gain[static_cast<size_t>(i)] > gain[static_cast<size_t>(best)])) best = i;
    }
    if (best < 0) best = 0;
    const int x = FrequencyToX(f[static_cast<size_t>(best)]), y = GainToY(gain[static_cast<size_t>(best)]);
    p.setPen(QPen(kDecoration, 1.5));
    p.drawLine(x - 5, y - 9, x + 5, y - 9);
    label(x, std::max(g.top() + 22, y - 34),
          QStringLiteral("最大增益 %1 dB @ %2 Hz").arg(gain[static_cast<size_t>(best)], 0, 'f', 1).arg(f[static_cast<size_t>(best)], 0, 'f', 0),
          kDecoration);
    for (size_t k = 0; k < peaks.size() && k < 2; ++k) {
      const int px = FrequencyToX(peaks[k].frequency);
      p.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::DotLine));
      p.drawLine(px, g.top(), px, g.bottom());
      p.setPen(kAxisText);
      p.drawText(QRect(px + 3, g.bottom() - 18, 80, 14), Qt::AlignLeft,
                 QStringLiteral("f%1=%2Hz").arg(k + 1).arg(std::lround(peaks[k].frequency)));
    }
  }
}

QString CBodeChartCtrl::ReadOutAt(int x) const {
  const QRect g = GainPane();
  if (x < g.left() || x > g.right() || m_gain.empty()) return QString();
  const double f = XToFrequency(x);
  auto nearest = [f](const std::vector<QPointF>& pts) {
    size_t best = 0;
    for (size_t i = 1; i < pts.size(); ++i)
      if (std::abs(std::log(pts[i].x() / f)) < std::abs(std::log(pts[best].x() / f))) best = i;
    return best;
  };
  const size_t i = nearest(m_gain);
  QString text = QStringLiteral("%1 Hz   增益 %2 dB").arg(m_gain[i].x(), 0, 'f', 1).arg(m_gain[i].y(), 0, 'f', 2);
  if (!m_phase.empty()) text += QStringLiteral("   相位 %1°").arg(m_phase[nearest(m_phase)].y(), 0, 'f', 1);
  return text;
}

void CBodeChartCtrl::DrawReadOut(QPainter& p) const {
  const QString text = ReadOutAt(m_mouseX);
  if (text.isEmpty()) return;
  const QRect g = GainPane(), ph = PhasePane();
  p.setPen(QPen(QColor(230, 230, 230, 160), 1, Qt::DashLine));
  p.drawLine(m_mouseX, g.top(), m_mouseX, ph.bottom());
  QFont f = font();
  f.setPixelSize(12);
  p.setFont(f);
  const QFontMetrics fm(f);
  const int w = fm.horizontalAdvance(text) + 12;
  // In the gap between the panes, clear of the legend above the gain pane
  // and of the phase pane's unit at its left.
  const int h = std::min(fm.height() + 6, ph.top() - g.bottom() - 2);
  QRect box(std::clamp(m_mouseX + 8, g.left() + 70, std::max(g.left() + 70, g.right() - w)), g.bottom() + 2, w, h);
  p.fillRect(box, QColor(30, 36, 40));
  p.setPen(kAxisText);
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.drawText(box, Qt::AlignCenter, text);
}

void CBodeChartCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  const QRect g = GainPane(), ph = PhasePane();
  DrawPane(p, g, m_gLo, m_gHi, m_gStep, QStringLiteral("增益 (dB)"));
  DrawPane(p, ph, m_pLo, m_pHi, m_pStep, QStringLiteral("相位 (°)"));
  DrawFrequencyAxis(p);
  for (const CompareLine& l : m_lines) {
    if (!l.visible) continue;
    DrawCurve(p, g, l.gain, true, l.colour, Qt::SolidLine, false);
    DrawCurve(p, ph, l.phase, false, l.colour, Qt::SolidLine, false);
  }
  DrawCurve(p, g, m_gain, true, kGainColour, Qt::SolidLine, m_marker);
  DrawCurve(p, ph, m_phase, false, kPhaseColour, Qt::SolidLine, m_marker);
  DrawDecorations(p);

  // Legend: the analysed curve and the visible comparisons.
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  const QFontMetrics fm(f);
  int x = g.right();
  auto entry = [&](const QString& text, const QColor& colour) {
    const int w = fm.horizontalAdvance(text) + 26;
    x -= w;
    p.setPen(QPen(colour, 2));
    p.drawLine(x, 15, x + 16, 15);
    p.setPen(kAxisText);
    p.drawText(QRect(x + 20, 7, w - 20, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
    if (it->visible) entry(it->name, it->colour);
  if (!m_phase.empty()) entry(QStringLiteral("相位"), kPhaseColour);
  if (!m_gain.empty()) entry(QStringLiteral("增益"), kGainColour);
  if (m_mouseX >= 0) DrawReadOut(p);
}

void CBodeChartCtrl::mouseMoveEvent(QMouseEvent* event) {
  m_mouseX = static_cast<int>(event->position().x());
  update();
}

void CBodeChartCtrl::leaveEvent(QEvent*) {
  m_mouseX = -1;
  update();
}
