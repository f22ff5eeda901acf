#include "CSingleWaveChart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ColorRef.h"

namespace {
int TruncToInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

void HArrow(QPainter& p, int x1, int x2, int y) {
  p.drawLine(x1, y, x2, y);
  p.drawPolygon(QPolygon({QPoint(x1, y), QPoint(x1 + 2, y - 2), QPoint(x1 + 2, y + 2)}));
  p.drawPolygon(QPolygon({QPoint(x2, y), QPoint(x2 - 2, y - 2), QPoint(x2 - 2, y + 2)}));
}

void VArrow(QPainter& p, int x, int y1, int y2) {
  p.drawLine(x, y1, x, y2);
  p.drawPolygon(QPolygon({QPoint(x, y1), QPoint(x - 2, y1 + 2), QPoint(x + 2, y1 + 2)}));
  p.drawPolygon(QPolygon({QPoint(x, y2), QPoint(x - 2, y2 - 2), QPoint(x + 2, y2 - 2)}));
}

QRect FromEdges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }
}  // namespace

CSingleWaveChart::CSingleWaveChart(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CSingleWaveChart::Profile CSingleWaveChart::ComputeProfile(int speed, int waitMs, double distance,
                                                           unsigned decelerationMs, unsigned accelerationMs,
                                                           const QString& unit) {
  Profile r;
  const double a = accelerationMs / 1000.0, d = decelerationMs / 1000.0;
  const bool rpm = unit.compare(QStringLiteral("rpm"), Qt::CaseInsensitive) == 0;
  double c = 0;
  r.shownSpeed = speed;
  r.shownAcceleration = static_cast<int>(accelerationMs);
  r.shownDeceleration = static_cast<int>(decelerationMs);
  // Without a positive speed there is no move to time: no constant part.
  if (speed > 0) {
    c = rpm ? distance * 60.0 / speed - (a + d) / 2 : distance / speed - (a + d) / 2;
    if (c < 0) {
      const double v = rpm ? speed / 60.0 : static_cast<double>(speed);
      double peak = 0;
      int ramp = 0;
      if (distance > 0) {
        if (a > 0 && d > 0) {
          const double A = v / a, D = v / d;
          peak = std::sqrt(2 * distance * A * D / (A + D));
          r.shownSpeed = TruncToInt((rpm ? peak * 60 : peak) + 0.5);
          ramp = TruncToInt((rpm ? r.shownSpeed / 60.0 : r.shownSpeed) * 1000 / A);
        } else {
          // One ramp is instantaneous: the other alone reaches the peak.
          peak = std::sqrt(2 * distance * v / (a + d));
          r.shownSpeed = TruncToInt((rpm ? peak * 60 : peak) + 0.5);
          ramp = TruncToInt((rpm ? r.shownSpeed / 60.0 : r.shownSpeed) * 1000 * a / v);
        }
      } else {
        r.shownSpeed = 0;
      }
      r.shownAcceleration = r.shownDeceleration = ramp;
      c = 0;
    }
  }
  if (!std::isfinite(c)) c = 0;
  r.constantTime = c;
  r.accelerationTime = a + c / 4;
  r.decelerationTime = d + c / 4;
  r.totalTime = r.constantTime + r.accelerationTime + r.decelerationTime + kTailTime + waitMs / 1000.0;
  return r;
}

bool CSingleWaveChart::SetProfile(int speed, int waitMs, double distance, unsigned decelerationMs,
                                  unsigned accelerationMs) {
  m_profile = ComputeProfile(speed, waitMs, distance, decelerationMs, accelerationMs, m_unit);
  m_speedLabel = QStringLiteral("速度:%1 %2").arg(m_profile.shownSpeed).arg(m_unit);
  m_accLabel = QStringLiteral("加速时间:%1 ms").arg(m_profile.shownAcceleration);
  m_decLabel = QStringLiteral("减速时间:%1 ms").arg(m_profile.shownDeceleration);
  m_waitLabel = QStringLiteral("等待时间:%1 ms").arg(waitMs);
  update();
  return true;
}

std::array<QPoint, 5> CSingleWaveChart::ProfilePoints(int w, int h) const {
  const double S = w - 130;
  double T = m_profile.totalTime;
  if (!(T > 0)) T = 1;
  QPoint p0(40, h - 60);
  QPoint p1(TruncToInt(40 + S * m_profile.accelerationTime / T), 60);
  QPoint p2(TruncToInt(p1.x() + S * m_profile.constantTime / T), 60);
  QPoint p3(TruncToInt(p2.x() + S * m_profile.decelerationTime / T), h - 60);
  QPoint p4(w - 90, h - 60);
  return {p0, p1, p2, p3, p4};
}

void CSingleWaveChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int W = width(), H = height();
  p.setBackgroundMode(Qt::TransparentMode);
  p.setPen(Qt::black);
  // Time axis.
  p.drawLine(0, H - 60, W - 80, H - 60);
  p.drawText(FromEdges(W - 80, H - 55, W, H), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Time[ms]"));
  // Speed axis with its arrow head.
  p.drawLine(40, H, 40, 20);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon({QPoint(37, 20), QPoint(40, 8), QPoint(43, 20)}));
  p.drawText(FromEdges(45, 10, 220, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Speed[%1]").arg(m_unit));

  const auto pts = ProfilePoints(W, H);
  const QColor teal = ColorFromRef(0x808000);
  p.setPen(QPen(teal, 2, Qt::SolidLine));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(pts.data(), 5);

  // Extension lines.
  p.setPen(Qt::black);
  p.drawLine(pts[1].x(), 70, pts[1].x(), H - 30);
  p.drawLine(pts[2].x(), 70, pts[2].x(), H - 30);
  p.drawLine(pts[3].x(), H - 50, pts[3].x(), H - 10);
  p.drawLine(pts[4].x(), H - 50, pts[4].x(), H + 10);
  p.drawLine(pts[2].x() + 10, 60, pts[4].x() + 10, 60);

  // Dimension arrows and labels.
  QFont font(QStringLiteral("Source Han Sans"));
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(teal);
  p.setBrush(teal);
  HArrow(p, 40, pts[1].x(), H - 45);
  HArrow(p, pts[2].x(), pts[3].x(), H - 45);
  HArrow(p, pts[3].x(), pts[4].x(), H - 20);
  VArrow(p, pts[4].x() + 5, 60, H - 60);
  // Each time label on one line under its arrow, moved along and down to
  // the next free row where it would run into another or off the chart.
  const QFontMetrics fm(font);
  const int rowHeight = fm.height() + 1;
  const int rows[] = {H - 43, H - rowHeight - 1};
  std::vector<QRect> placed;
  const auto place = [&](const QString& text, int from, int to, int firstRow) {
    const int w = fm.horizontalAdvance(text) + 2;
    const int want = std::clamp((from + to) / 2 - w / 2, 2, std::max(2, W - w - 2));
    const auto freeAt = [&](const QRect& box) {
      return box.right() < W && std::none_of(placed.begin(), placed.end(), [&](const QRect& r) { return r.intersects(box); });
    };
    QRect chosen(want, rows[firstRow], w, rowHeight);
    bool found = false;
    for (int k = 0; k < 2 && !found; ++k) {
      const int y = rows[(firstRow + k) % 2];
      std::vector<int> xs{want};
      for (const QRect& r : placed) xs.push_back(r.right() + 6);
      for (int x : xs)
        if (freeAt(QRect(x, y, w, rowHeight))) {
          chosen = QRect(x, y, w, rowHeight);
          found = true;
          break;
        }
    }
    placed.push_back(chosen);
    // Over the extension lines, on the chart's own ground.
    p.fillRect(chosen, palette().window());
    p.drawText(chosen, Qt::AlignHCenter | Qt::AlignTop, text);
  };
  place(m_accLabel, 40, pts[1].x(), 0);
  place(m_decLabel, pts[2].x(), pts[3].x(), 0);
  place(m_waitLabel, pts[3].x(), pts[4].x(), 1);
  // The speed beside its arrow, inside the chart.
  const int M = H / 2;
  const int sw = fm.horizontalAdvance(m_speedLabel) + 2;
  p.drawText(QRect(std::min(pts[4].x() + 10, W - sw - 2), M - 10, sw, rowHeight), Qt::AlignLeft | Qt::AlignTop,
             m_speedLabel);
}
