// The plot's curves, bit lanes, trigger mark, cursors and value read-out.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CVScope.h"
#include "InterfaceWordDataAgent.h"
#include "LanguageTexts.h"
#include "PlotEnvelope.h"
#include "PlotText.h"

using plottext::Cell;
using plottext::PointFont;

namespace {

const QColor kCursorA(255, 0, 128);
const QColor kCursorB(0, 153, 255);
const QColor kTrigger(179, 0, 0);
const QColor kReadoutLine(64, 128, 128);
const QColor kReadoutFill(255, 255, 210);


// A curve pen; one pixel wide it is a cosmetic pen, which the raster engine
// draws on its fast path.
QPen CurvePen(uint32_t colour, int width) {
  QPen pen(ScopeColour(colour), width <= 1 ? 0 : width);
  pen.setCosmetic(true);
  return pen;
}

// Bit number of the k-th selected signal of a set, or -1.
int SelectedBit(const CDIDOChannel& set, int k) {
  int seen = 0;
  for (int bit = 0; bit < 16; ++bit)
    if ((set.m_selection & (1u << bit)) && seen++ == k) return bit;
  return -1;
}

std::string Format(const char* fmt, double v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// One-pixel thinned lines are filled column by column into the picture
// when the painter draws on one; anything else goes through the painter.
void CVScope::Stroke(QPainter& p, const QPolygon& poly, uint32_t colour) {
  p.setPen(CurvePen(colour, m_penWidth));
  auto* image = dynamic_cast<QImage*>(p.device());
  if (m_columnEnvelope && m_penWidth <= 1 && image && image->depth() == 32 && p.transform().isIdentity()) {
    DrawColumnLine(*image, p, ScopeColour(colour).rgb(), poly);
  } else if (poly.size() == 1) {
    p.drawPoint(poly[0]);
  } else {
    p.drawPolyline(poly);
  }
}

// Every sample from the first shown one to the end of the window passes
// through the column envelope, so each pixel column gets its whole span.
void CVScope::DrawCurves(QPainter& p) {
  const int n = GetSampleCount();
  int start, end;
  if (m_zoomView) {
    start = std::max({static_cast<int>(std::trunc(m_zoomFirst)), 0, m_firstSample});
    end = std::min(static_cast<int>(std::trunc(m_zoomLast)) + 1, n - 1);
  } else {
    start = std::max({m_first, 0, m_firstSample});
    end = std::min(m_last, n - 1);
  }
  if (end < start) return;
  // x of every index, shared by the curves.
  std::vector<int> xs(size_t(end - start + 1));
  for (int i = start; i <= end; ++i) xs[size_t(i - start)] = SampleToX(i);

  auto draw = [&](const CChannel& ch, const double* range, uint32_t colour) {
    const int top = std::min(end, ch.m_count > 0 ? std::max(ch.m_count, n) - 1 : -1);
    if (top < start) return;
    const double lo = range[0], hi = range[1];
    const double scale = hi == lo ? 0 : m_plot.Height() / (hi - lo);
    ColumnPolyline line(m_columnEnvelope);
    line.Reserve(m_columnEnvelope ? 4 * m_plot.Width() + 8 : top - start + 1);
    const double* s = ch.m_samples.data();
    for (int i = start; i <= top; ++i) {
      double d = scale * (s[i] - lo) + 0.5;
      if (!(d > -1e6)) d = -1e6;  // also NaN
      if (d > 1e6) d = 1e6;
      line.Add(xs[size_t(i - start)], m_plot.bottom - static_cast<int>(d));
    }
    const QPolygon poly = line.Take();
    Stroke(p, poly, colour);
  };

  for (int k = 0; k < 4; ++k) {
    const CChannel& ch = m_ch[k];
    if (ch.m_count <= 0 || !ch.m_visible) continue;
    draw(ch, RangeOf(ch), ch.m_colour);
    if (m_showCompare && m_cmp[k].m_count > 0) draw(m_cmp[k], RangeOf(ch), m_cmp[k].m_colour);
  }
}

void CVScope::DrawLane(QPainter& p, const CDIDOChannel& set, int k, int lane, uint32_t colour, int start, int end,
                       bool includeEnd, const std::vector<int>& xs) {
  const int bit = SelectedBit(set, k);
  if (bit < 0) return;
  const int last = std::min(includeEnd ? end : end - 1, int(set.m_samples.size()) - 1);
  if (last < start) return;
  const int base = m_digital.bottom - 20 * lane - 5;
  const int32_t* s = set.m_samples.data();
  ColumnPolyline line(m_columnEnvelope);
  auto xOf = [&](int i) { return xs[size_t(i - m_drawStart)]; };
  int level = (s[start] >> bit) & 1;
  line.Add(xOf(start), base - 10 * level);
  for (int i = start; i <= last; ++i) {
    const int l = (s[i] >> bit) & 1;
    if (l != level) {
      const int x = xOf(i);
      line.Add(x, base - 10 * level);
      line.Add(x, base - 10 * l);
      level = l;
    }
  }
  line.Add(xOf(last), base - 10 * level);
  Stroke(p, line.Take(), colour);
}

void CVScope::DrawBitChannels(QPainter& p) {
  if (m_digital.IsEmpty()) return;
  const int n = GetSampleCount();
  int start, end;
  bool includeEnd;
  if (m_zoomView) {
    start = std::max({static_cast<int>(std::trunc(m_zoomFirst)), 0, m_firstSample});
    end = std::min(static_cast<int>(std::trunc(m_zoomLast)) + 1, n - 1);
    includeEnd = true;
  } else {
    start = std::max({m_first, 0, m_firstSample});
    end = std::min(m_last, n - 1);
    includeEnd = false;
  }
  const int diLanes = DiLanes(), doLanes = DoLanes();
  if (end < start) return;
  m_drawStart = start;
  std::vector<int> xs(size_t(end - start + 1));
  for (int i = start; i <= end; ++i) xs[size_t(i - start)] = SampleToX(i);
  auto lanes = [&](const CDIDOChannel& set, const CDIDOChannel& cmp, int count, int laneBase) {
    for (int k = 0; k < count; ++k) {
      DrawLane(p, set, k, laneBase + k, k < int(set.m_colours.size()) ? set.m_colours[size_t(k)] : 0, start,
               std::min(end, set.m_count - (includeEnd ? 1 : 0)), includeEnd, xs);
      if (m_showCompare && cmp.m_count > 0 && k < cmp.GetBitCount())
        DrawLane(p, cmp, k, laneBase + k, k < int(cmp.m_colours.size()) ? cmp.m_colours[size_t(k)] : 0, start,
                 std::min(end, cmp.m_count - (includeEnd ? 1 : 0)), includeEnd, xs);
    }
  };
  lanes(m_di, m_cmpDi, diLanes, 0);
  lanes(m_do, m_cmpDo, doLanes, diLanes);
}

void CVScope::DrawTriggerMark(QPainter& p) {
  if (!m_triggerMark) return;
  if (m_triggerPos < SpanFirst() || m_triggerPos > SpanLast()) return;
  const int x = SampleToX(m_triggerPos);
  p.setFont(PointFont(9));
  p.setPen(kTrigger);
  p.drawText(Cell(x - 3, 14, x + 3, 27), Qt::AlignCenter | Qt::TextDontClip, "T");
  p.setBrush(kTrigger);
  const QPoint tri[3] = {QPoint(x - 8, 30), QPoint(x + 8, 30), QPoint(x, 38)};
  p.drawPolygon(tri, 3);
  p.setBrush(Qt::NoBrush);
}

void CVScope::DrawCursors(QPainter& p) {
  p.setFont(PointFont(9));
  p.setBrush(Qt::NoBrush);
  if (m_cursorMode == 1) {
    for (int c = 0; c < 2; ++c) {
      const int x = c == 0 ? m_vCursorA : m_vCursorB;
      const QColor colour = c == 0 ? kCursorA : kCursorB;
      p.setPen(QPen(colour, 1));
      p.drawRect(QRect(QPoint(x - 5, 12), QPoint(x + 5, 29)));
      p.drawText(Cell(x - 3, 14, x + 3, 27), Qt::AlignCenter | Qt::TextDontClip, c == 0 ? "A" : "B");
      p.setPen(QPen(colour, 2));
      p.drawLine(x, 30, x, m_plot.bottom);
      if (!m_digital.IsEmpty()) p.drawLine(x, m_digital.top, x, m_digital.bottom);
    }
  } else if (m_cursorMode == 2) {
    for (int c = 0; c < 2; ++c) {
      const int y = c == 0 ? m_hCursorA : m_hCursorB;
      const QColor colour = c == 0 ? kCursorA : kCursorB;
      p.setPen(QPen(colour, 1));
      p.drawRect(QRect(QPoint(m_plot.right + 1, y - 8), QPoint(m_plot.right + 11, y + 9)));
      p.drawText(Cell(m_plot.right + 3, y - 6, m_plot.right + 9, y + 7), Qt::AlignCenter | Qt::TextDontClip,
                 c == 0 ? "A" : "B");
      p.setPen(QPen(colour, 2));
      p.drawLine(160, y, m_plot.right, y);
    }
  }
}

void CVScope::DrawReadout(QPainter& p, int width) {
  const int mx = m_mouseX, my = m_mouseY;
  if (!(mx > m_plot.left && mx < m_plot.right)) return;
  const int n = GetSampleCount();
  int index;
  if (m_zoomView) {
    index = XToSample(mx);
    if (!(index >= 0 && index < n && index <= m_zoomLast + 0.000001)) return;
  } else {
    index = XToSample(mx);
    if (!(index >= 0 && index < m_last && index < n && index >= m_firstSample)) return;
  }
  const char* numberFmt = m_zoomView ? "%.3f\r\n" : "%.5f\r\n";
  std::vector<std::string> names, values;
  names.push_back(GetLangString(m_zoomView ? "IDS_VScope_2" : "IDS_VScope_1"));
  values.push_back(Format("%.3f\r\n", index * m_samplePeriod));
  for (int k = 0; k < 4; ++k) {
    const CChannel& ch = m_ch[k];
    if (ch.m_count <= 0 || !ch.m_visible) continue;
    const double v = ch.m_samples[size_t(index)];
    names.push_back(ch.m_name + ":\r\n");
    values.push_back(Format(numberFmt, v));
    if (m_showCompare) {
      const double c = m_cmp[k].m_samples[size_t(index)];
      names.push_back(m_cmp[k].m_name + ":\r\n");
      std::string row = Format(m_zoomView ? "%.3f" : "%.5f", c);
      row += Format(m_zoomView ? " \xe2\x96\xb3=%.3f" : " \xe2\x96\xb3=%.5f", c - v) + "\r\n";
      values.push_back(row);
    }
    if (m_wordMonitor) {
      const int w = static_cast<int>(std::trunc(v));
      if (ch.m_name.find("6040") != std::string::npos) m_wordMonitor->OnControlWord(1, w);
      if (ch.m_name.find("6041") != std::string::npos) m_wordMonitor->OnStatusWord(1, w);
    }
  }
  // The read-out line.
  const int lx = SampleToX(index);
  p.setPen(QPen(kReadoutLine, 2));
  p.drawLine(lx, m_plot.top, lx, m_plot.bottom);
  if (!m_digital.IsEmpty()) p.drawLine(lx, m_digital.top, lx, m_digital.bottom);

  // The box, sized by the text it holds, beside the mouse and inside the window.
  p.setFont(PointFont(9));
  const QFontMetrics fm(p.font());
  QStringList nameLines, valueLines;
  for (const auto& s : names) nameLines << QString::fromStdString(s).remove('\r').remove('\n');
  for (const auto& s : values) valueLines << QString::fromStdString(s).remove('\r').remove('\n');
  int nameW = 0, valueW = 0;
  for (const QString& s : nameLines) nameW = std::max(nameW, fm.horizontalAdvance(s));
  for (const QString& s : valueLines) valueW = std::max(valueW, fm.horizontalAdvance(s));
  const int w = nameW + valueW + 14;
  int x = mx;
  if (x + w > m_plot.right) x -= w;
  int left = x + 5, right = left + w;
  if (right > width) {
    right = width;
    left = width - w;
  }
  const int rows = int(names.size());
  const int h = rows * fm.lineSpacing() + 10;
  const int top = my + h > m_plot.bottom ? my - h : my + 20;
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(kReadoutFill);
  p.drawRoundedRect(QRect(QPoint(left, top), QPoint(right - 1, top + h - 1)), 4, 4);
  p.setBrush(Qt::NoBrush);
  for (int r = 0; r < rows; ++r) {
    const int y = top + 5 + r * fm.lineSpacing();
    p.drawText(QRect(left + 4, y, nameW, fm.lineSpacing()), Qt::AlignRight | Qt::AlignVCenter, nameLines[r]);
    p.drawText(QRect(left + 8 + nameW, y, valueW + 2, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
               valueLines[r]);
  }
}

void CVScope::ResetCursors() {
  CalcLayout();
  const int d = static_cast<int>(std::trunc(m_plot.Width() / 10.0 + 0.5));
  m_vCursorA = m_plot.left + d;
  m_vCursorB = m_plot.right - d;
  const int e = static_cast<int>(std::trunc(m_plot.Height() / 10.0 + 0.5));
  m_hCursorB = m_plot.top + e;
  m_hCursorA = m_plot.bottom - e;
}

void CVScope::GetCursorIndices(int& a, int& b) const {
  const int n = GetSampleCount();
  a = std::min(XToSample(m_vCursorA), n - 1);
  b = std::min(XToSample(m_vCursorB), n - 1);
}

void CVScope::GetCursorValues(const CChannel& channel, double& valueB, double& valueA) const {
  const double* r = RangeOf(channel);
  valueB = YToValue(m_hCursorB, r[0], r[1], m_plot);
  valueA = YToValue(m_hCursorA, r[0], r[1], m_plot);
}

bool CVScope::HasControlWordChannel() const {
  return std::any_of(m_ch.begin(), m_ch.end(), [](const CChannel& c) { return c.m_name.find("6040") != std::string::npos; });
}
bool CVScope::HasStatusWordChannel() const {
  return std::any_of(m_ch.begin(), m_ch.end(), [](const CChannel& c) { return c.m_name.find("6041") != std::string::npos; });
}
