#include "CVScope.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "CMyEdit.h"
#include "PlotText.h"

using plottext::Cell;
using plottext::PointFont;
using plottext::Text;

QColor ScopeColour(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

namespace {
double Luminance(const QColor& c) {
  const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

QColor ReadableTextColour(const QColor& colour, const QColor& background) {
  constexpr double kLeast = 4.5;
  if (Contrast(colour, background) >= kLeast) return colour;
  const bool darken = Luminance(background) > 0.18;
  QColor c = colour;
  for (int step = 0; step < 20 && Contrast(c, background) < kLeast; ++step)
    c = darken ? c.darker(115) : c.lighter(115);
  return Contrast(c, background) >= kLeast ? c : (darken ? QColor(Qt::black) : QColor(Qt::white));
}

namespace {

const QColor kGridColour(100, 100, 100);


QString AxisNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, std::fabs(v) >= 10000000.0 ? "%.5e" : "%.3f", v);
  return QString::fromLatin1(buf);
}

}  // namespace

CVScope::CVScope(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CVScope::~CVScope() = default;

void CVScope::CalcLayout() { CalcLayout(width(), height()); }

int CVScope::DiLanes() const { return (m_di.m_count > 0 && m_di.m_visible) ? m_di.GetBitCount() : 0; }
int CVScope::DoLanes() const { return (m_do.m_count > 0 && m_do.m_visible) ? m_do.GetBitCount() : 0; }

void CVScope::CalcLayout(int w, int h) {
  const int n = DiLanes() + DoLanes();
  m_plot.left = 160;
  m_plot.top = 30;
  m_plot.right = w - 160;
  m_plot.bottom = n == 0 ? h - 30 : h - 20 * n - 50;
  m_plot.bottom -= (m_plot.bottom - m_plot.top) % 10;
  if (n == 0)
    m_digital = ScopeRect{};
  else
    m_digital = ScopeRect{160, h - 20 * n - 15, w - 160, h - 10};
}

void CVScope::TakeRecording(ScopeLiveChannels& live) {
  for (int k = 0; k < 4; ++k) {
    CChannel& to = m_ch[size_t(k)];
    CChannel& from = live.ch[size_t(k)];
    std::swap(to.m_samples, from.m_samples);
    to.m_count = from.m_count;
    to.m_name = from.m_name;
    to.m_precisionClass = from.m_precisionClass;
    if (to.m_count > 0) to.AutoRange();
  }
  std::swap(m_di, live.di);
  std::swap(m_do, live.dout);
}

int CVScope::GetSampleCount() const {
  int n = std::max({m_di.m_count, m_do.m_count});
  for (const CChannel& c : m_ch) n = std::max(n, c.m_count);
  return n;
}

// The time window is never narrower than 10 samples: a narrower one would
// give a grid step and a mapping divisor of 0.
void CVScope::SetXSpan(int samplesPerDivision) {
  samplesPerDivision = std::max(1, samplesPerDivision);
  m_last = m_first + 10 * samplesPerDivision;
  const int n = GetSampleCount();
  if (m_last > n) {
    m_last = n;
    m_first = m_last - 10 * samplesPerDivision;
  }
  update();
}

void CVScope::SetXRange(int last, int first) {
  const int n = GetSampleCount();
  int span = std::max(10, last - first);
  if (last > n) {
    m_last = n;
    m_first = m_last - (span / 10) * 10;
  } else {
    m_first = first;
    m_last = first + span;
  }
  update();
}

void CVScope::ScrollBack(int n) {
  m_first -= n;
  m_last -= n;
  update();
}
void CVScope::ScrollForward(int n) {
  m_first += n;
  m_last += n;
  update();
}
void CVScope::SetXStart(int first) {
  const int span = m_last - m_first;
  m_first = first;
  m_last = first + span;
  update();
}

int CVScope::SampleToX(double index) const {
  const double f = SpanFirst(), l = SpanLast();
  if (l == f) return m_plot.left;
  return m_plot.left + static_cast<int>(std::trunc(m_plot.Width() / (l - f) * (index - f) + 0.5));
}

int CVScope::ValueToY(double v, double minimum, double maximum, const ScopeRect& r) {
  if (maximum == minimum) return r.bottom;
  const double d = r.Height() / (maximum - minimum) * (v - minimum) + 0.5;
  return r.bottom - static_cast<int>(std::trunc(std::clamp(d, -1e6, 1e6)));
}

int CVScope::XToSample(int x) const {
  if (m_plot.Width() <= 0) return SpanFirst();
  if (m_zoomView)
    return static_cast<int>(std::trunc(m_zoomFirst + (m_zoomLast - m_zoomFirst) / m_plot.Width() * (x - m_plot.left) + 0.5));
  return m_first + static_cast<int>(std::trunc(double(m_last - m_first) / m_plot.Width() * (x - m_plot.left) + 0.5));
}

int CVScope::ZoomXToSampleRaw(int x) const {
  if (m_plot.Width() <= 0) return 0;
  return static_cast<int>(std::trunc(m_zoomFirst + (m_zoomLast - m_zoomFirst) / m_plot.Width() * (x - m_plot.left)));
}

double CVScope::YToValue(int y, double minimum, double maximum, const ScopeRect& r) {
  if (r.Height() == 0) return minimum;
  return minimum + (maximum - minimum) / r.Height() * (r.bottom - y);
}

void CVScope::paintEvent(QPaintEvent*) {
  // Drawn into an off-screen picture first, so frequent repaints do not flicker.
  QImage frame(size(), QImage::Format_RGB32);
  {
    QPainter p(&frame);
    DrawAll(p, width(), height());
  }
  QPainter screen(this);
  screen.drawImage(0, 0, frame);
  if (m_banding) {
    // The rubber band of a zoom (solid) or of a resonance pick (dotted).
    screen.setPen(QPen(Qt::black, 1, m_resonancePick ? Qt::DotLine : Qt::SolidLine));
    screen.setBrush(Qt::NoBrush);
    screen.drawRect(m_band);
  }
}

QImage CVScope::Render() const {
  QImage frame(size(), QImage::Format_RGB32);
  QPainter p(&frame);
  const_cast<CVScope*>(this)->DrawAll(p, width(), height());
  return frame;
}

void CVScope::DrawAll(QPainter& p, int w, int h) {
  CalcLayout(w, h);
  const QColor bg = ScopeColour(m_background);
  p.setBackgroundMode(Qt::TransparentMode);
  p.fillRect(0, 0, w, h, bg);

  DrawCurves(p);
  // Curve parts outside the plot are cut away by clearing the margins.
  const int r160 = m_plot.right + 160;
  p.fillRect(Cell(0, 0, m_plot.left, h), bg);
  p.fillRect(Cell(m_plot.right, 0, r160, h), bg);
  p.fillRect(Cell(0, 0, r160, 30), bg);
  p.fillRect(Cell(0, m_plot.bottom, r160, h), bg);

  DrawBitChannels(p);
  if (!m_digital.IsEmpty()) {
    p.fillRect(Cell(0, m_digital.top, m_digital.left, m_digital.bottom), bg);
    p.fillRect(Cell(m_digital.right, m_digital.top, m_digital.right + 160, m_digital.bottom), bg);
  }

  if (m_zoomView)
    DrawZoomTimeGrid(p);
  else if (m_gridStyle == 0)
    DrawTimeGrid(p);
  else
    DrawFixedGrid(p);

  const QColor complement = ScopeColour(~m_background & 0x00FFFFFF);
  p.setFont(PointFont(9));
  p.setPen(complement);
  const int m = m_plot.left + m_plot.Width() / 2;
  Text(p, m - 10, m_plot.bottom + 16, m + 10, m_plot.bottom + 28, Qt::AlignHCenter, "[ms]");

  DrawDigitalGrid(p);
  DrawTitles(p);
  DrawSignalNames(p);
  DrawTriggerMark(p);
  DrawCursors(p);
  if (m_readout) DrawReadout(p, w);
}

void CVScope::DrawVerticalGridLine(QPainter& p, int x) {
  p.drawLine(x, 30, x, m_plot.bottom);
  if (!m_digital.IsEmpty()) p.drawLine(x, m_digital.top, x, m_digital.bottom);
}

static QPen DotPen() { return QPen(kGridColour, 1, Qt::DotLine); }

// A dotted time-grid line, with its time label when asked for.
void CVScope::TimeLine(QPainter& p, int x, bool label, double ms, const QColor& colour, int decimals) {
  p.setPen(DotPen());
  DrawVerticalGridLine(p, x);
  if (!label) return;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, ms);
  p.setPen(colour);
  Text(p, x - 30, m_plot.bottom + 6, x + 30, m_plot.bottom + 20, Qt::AlignHCenter, buf);
}

void CVScope::DrawTimeGrid(QPainter& p) {
  const int step = std::max(1, (m_last - m_first) / 10);
  int v = m_first % step == 0 ? m_first : static_cast<int>(std::ceil(double(m_first) / step)) * step;
  const QColor complement = ScopeColour(~m_background & 0x00FFFFFF);
  p.setFont(PointFont(8));
  for (int lines = 0; v <= m_last && lines < 11; v += step, ++lines) {
    const int x = SampleToX(v);
    TimeLine(p, x, v % (2 * step) == 0, v * m_samplePeriod, complement);
  }
  DrawValueGrid(p);
}

// Ten fixed divisions (the continuous view); every other one carries the
// time of its sample, as the time grid does.
void CVScope::DrawFixedGrid(QPainter& p) {
  const int d = static_cast<int>(std::trunc(m_plot.Width() / 10.0 + 0.5));
  const QColor complement = ScopeColour(~m_background & 0x00FFFFFF);
  p.setFont(PointFont(8));
  const double perDivision = (m_last - m_first) / 10.0;
  for (int k = 0; k <= 10; ++k) {
    const int x = m_plot.left + k * d;
    p.setPen(DotPen());
    p.drawLine(x, m_plot.top, x, m_plot.bottom);
    if (!m_digital.IsEmpty()) p.drawLine(x, m_digital.top, x, m_digital.bottom);
    if (k % 2 != 0 || m_last <= m_first) continue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", (m_first + k * perDivision) * m_samplePeriod);
    p.setPen(complement);
    Text(p, x - 30, m_plot.bottom + 6, x + 30, m_plot.bottom + 20, Qt::AlignHCenter, buf);
  }
  DrawValueGrid(p);
}

// The zoomed span gets its own grid: about ten lines at a round time step
// (1, 2 or 5 times a power of ten milliseconds), each labelled where the
// labels have room, with the decimals the step needs.
void CVScope::DrawZoomTimeGrid(QPainter& p) {
  const double period = m_samplePeriod > 0 ? m_samplePeriod : 1.0;
  const double f = m_zoomFirst * period, l = m_zoomLast * period;
  const QColor complement = ScopeColour(~m_background & 0x00FFFFFF);
  p.setFont(PointFont(9));
  if (!(l > f)) {
    DrawValueGrid(p);
    return;
  }
  const double raw = (l - f) / 10.0;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double step = raw <= power ? power : raw <= 2 * power ? 2 * power : raw <= 5 * power ? 5 * power : 10 * power;
  const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 1, 6);
  const double first = std::ceil(f / step - 1e-9) * step;
  int lastLabel = -100000;
  for (int k = 0; k <= 20; ++k) {
    const double ms = first + k * step;
    if (ms > l + step * 1e-6) break;
    const int x = SampleToX(ms / period);
    const bool label = x - lastLabel >= 60;
    if (label) lastLabel = x;
    TimeLine(p, x, label, ms, complement, decimals);
  }
  DrawValueGrid(p);
}

void CVScope::DrawValueGrid(QPainter& p) {
  const int h = static_cast<int>(std::trunc(m_plot.Height() / 10.0 + 0.5));
  p.setFont(PointFont(8));
  for (int k = 0; k <= 10; ++k) {
    const int y = m_plot.top + k * h;
    p.setPen(DotPen());
    p.drawLine(m_plot.left, y, m_plot.right, y);
    for (int c = 0; c < 4; ++c) {
      const CChannel& ch = m_ch[c];
      if (ch.m_count <= 0 || !ch.m_visible) continue;
      const double* r = RangeOf(ch);
      const QString s = AxisNumber(r[1] - k * (r[1] - r[0]) / 10);
      p.setPen(ScopeColour(ch.m_colour));
      switch (c) {
        case 0: Text(p, m_plot.left - 80, y - 6, m_plot.left - 5, y + 6, Qt::AlignRight, s); break;
        case 1: Text(p, m_plot.right + 5, y - 6, m_plot.right + 80, y + 6, Qt::AlignLeft, s); break;
        case 2: Text(p, m_plot.left - 160, y - 6, m_plot.left - 85, y + 6, Qt::AlignRight, s); break;
        default: Text(p, m_plot.right + 85, y - 6, m_plot.right + 160, y + 6, Qt::AlignLeft, s); break;
      }
    }
  }
  p.setPen(QPen(kGridColour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(m_plot.left, m_plot.top, m_plot.Width(), m_plot.Height());
}

void CVScope::DrawDigitalGrid(QPainter& p) {
  if (m_digital.IsEmpty()) return;
  int lane = 0;
  auto arrows = [&](const CDIDOChannel& set, int lanes) {
    for (int k = 0; k < lanes; ++k, ++lane) {
      const int base = LaneBase(lane);
      p.setPen(DotPen());
      p.drawLine(m_digital.left, base, m_digital.right, base);
      p.setPen(QPen(ScopeColour(k < int(set.m_colours.size()) ? set.m_colours[size_t(k)] : 0), 1));
      p.drawLine(m_digital.left, base, m_digital.left - 5, base - 2);
      p.drawLine(m_digital.left, base, m_digital.left - 5, base + 2);
      p.drawLine(m_digital.left, base, m_digital.left - 10, base);
    }
  };
  arrows(m_di, DiLanes());
  arrows(m_do, DoLanes());
  p.setPen(QPen(kGridColour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(m_digital.left, m_digital.top, m_digital.Width(), m_digital.Height());
}

void CVScope::DrawSignalNames(QPainter& p) {
  if (m_digital.IsEmpty()) return;
  p.setFont(PointFont(8));
  int lane = 0;
  auto names = [&](const CDIDOChannel& set, int lanes) {
    for (int k = 0; k < lanes; ++k, ++lane) {
      const int base = LaneBase(lane);
      p.setPen(ReadableTextColour(ScopeColour(k < int(set.m_colours.size()) ? set.m_colours[size_t(k)] : 0),
                                  ScopeColour(m_background)));
      const QString name = k < int(set.m_names.size()) ? QString::fromStdString(set.m_names[size_t(k)]) : QString();
      p.drawText(Cell(0, base - 12, m_digital.left - 10, base), Qt::AlignRight | Qt::AlignVCenter, name);
    }
  };
  names(m_di, DiLanes());
  names(m_do, DoLanes());
}

void CVScope::DrawTitles(QPainter& p) {
  p.setFont(PointFont(8));
  for (int c = 0; c < 4; ++c) {
    const CChannel& ch = m_ch[c];
    if (ch.m_count <= 0 || !ch.m_visible) continue;
    p.setPen(ScopeColour(ch.m_colour));
    const QString s = QString::fromStdString(ch.m_name);
    const int b = m_plot.bottom;
    switch (c) {
      // Over their number columns, clear of the plot's span, where the
      // trigger mark and the cursor flags stand in the same rows.
      case 0: Text(p, m_plot.left - 160, 10, m_plot.left - 5, 25, Qt::AlignRight, s); break;
      case 1: Text(p, m_plot.right + 5, 10, m_plot.right + 160, 25, Qt::AlignLeft, s); break;
      case 2: Text(p, 5, b + 12, m_plot.left + 165, b + 24, Qt::AlignLeft, s); break;
      default: Text(p, m_plot.right - 165, b + 12, m_plot.right + 155, b + 24, Qt::AlignRight, s); break;
    }
  }
}
