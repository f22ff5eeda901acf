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
  m_labelsFor = QSize();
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

QFont CSingleWaveChart::LabelFont() {
  QFont font(QStringLiteral("Source Han Sans"));
  font.setPixelSize(13);
  return font;
}

std::vector<QLineF> CSingleWaveChart::DrawnLines(int w, int h) const {
  const auto pts = ProfilePoints(w, h);
  const int x1 = pts[1].x(), x2 = pts[2].x(), x3 = pts[3].x(), x4 = pts[4].x();
  return {
      // Axes.
      QLineF(0, h - 60, w - 80, h - 60), QLineF(40, h, 40, 20),
      // The profile.
      QLineF(pts[0], pts[1]), QLineF(pts[1], pts[2]), QLineF(pts[2], pts[3]), QLineF(pts[3], pts[4]),
      // Extension lines.
      QLineF(x1, 70, x1, h - 30), QLineF(x2, 70, x2, h - 30), QLineF(x3, h - 50, x3, h - 10),
      QLineF(x4, h - 50, x4, h + 10), QLineF(x2 + 10, 60, x4 + 10, 60),
      // Dimension arrows: acceleration, deceleration, wait, speed.
      QLineF(40, h - 45, x1, h - 45), QLineF(x2, h - 45, x3, h - 45), QLineF(x3, h - 20, x4, h - 20),
      QLineF(x4 + 5, 60, x4 + 5, h - 60)};
}

std::array<QRect, 2> CSingleWaveChart::TitleRects(int w, int h) const {
  const QFontMetrics fm(font());
  const QString speed = QStringLiteral("Speed[%1]").arg(m_unit), time = QStringLiteral("Time[ms]");
  return {QRect(45, 10, fm.horizontalAdvance(speed) + 1, fm.height()),
          QRect(w - 80, h - 55, fm.horizontalAdvance(time) + 1, fm.height())};
}

namespace {
bool Crosses(const QLineF& l, const QRectF& r) {
  if (r.contains(l.p1()) || r.contains(l.p2())) return true;
  const QLineF edges[] = {QLineF(r.topLeft(), r.topRight()), QLineF(r.topRight(), r.bottomRight()),
                          QLineF(r.bottomRight(), r.bottomLeft()), QLineF(r.bottomLeft(), r.topLeft())};
  for (const QLineF& e : edges)
    if (l.intersects(e, nullptr) == QLineF::BoundedIntersection) return true;
  return false;
}
}  // namespace

std::array<QRect, 4> CSingleWaveChart::LabelRects(int W, int H) const {
  if (m_labelsFor != QSize(W, H)) {
    m_labels = PlaceLabels(W, H);
    m_labelsFor = QSize(W, H);
  }
  return m_labels;
}

std::array<QRect, 4> CSingleWaveChart::PlaceLabels(int W, int H) const {
  const QFontMetrics fm(LabelFont());
  const int rowHeight = fm.height();
  const auto pts = ProfilePoints(W, H);
  const std::vector<QLineF> lines = DrawnLines(W, H);
  const auto titles = TitleRects(W, H);
  const QRect inside(1, 1, W - 2, H - 2);
  std::array<QRect, 4> placed{};
  int count = 0;
  const auto freeAt = [&](const QRect& box) {
    if (!inside.contains(box)) return false;
    const QRectF clear = QRectF(box).adjusted(-2, -2, 2, 2);
    for (const QLineF& l : lines)
      if (Crosses(l, clear)) return false;
    for (const QRect& t : titles)
      if (t.intersects(box.adjusted(-3, -1, 3, 1))) return false;
    for (int i = 0; i < count; ++i)
      if (placed[size_t(i)].intersects(box.adjusted(-6, -1, 6, 1))) return false;
    return true;
  };
  // The nearest free box to the wanted place: the preferred rows first, then
  // any row of the band, each row searched outwards from the wanted x.
  const auto place = [&](const QString& text, int wantX, std::vector<int> rows, int bandTop, int bandBottom) {
    const int w = fm.horizontalAdvance(text) + 2;
    for (int y = bandTop; y + rowHeight <= bandBottom; ++y) rows.push_back(y);
    // Where the band is full (a narrow chart, a short move), any row of the
    // chart, the nearest to the band first.
    for (int y = std::min(bandTop, H - rowHeight - 2) - 1; y >= 2; --y) rows.push_back(y);
    for (int y = bandBottom - rowHeight + 1; y + rowHeight <= H - 1; ++y) rows.push_back(y);
    const int lo = 2, hi = std::max(2, W - w - 2);
    const int x0 = std::clamp(wantX, lo, hi);
    QRect chosen(x0, std::clamp(rows.front(), 1, std::max(1, H - rowHeight - 1)), w, rowHeight);
    bool found = false;
    for (int y : rows) {
      for (int d = 0; !found && (x0 - d >= lo || x0 + d <= hi); d += 2) {
        for (int x : {x0 - d, x0 + d})
          if (x >= lo && x <= hi && freeAt(QRect(x, y, w, rowHeight))) {
            chosen = QRect(x, y, w, rowHeight);
            found = true;
            break;
          }
      }
      if (found) break;
    }
    placed[size_t(count++)] = chosen;
  };
  const auto centred = [&](const QString& text, int from, int to) {
    return (from + to) / 2 - (fm.horizontalAdvance(text) + 2) / 2;
  };
  // The time labels in the band under the time axis, by their arrows.
  const int bandTop = H - 59, bandBottom = H - 1;
  place(m_accLabel, centred(m_accLabel, 40, pts[1].x()), {H - 43, H - 45 - rowHeight - 2}, bandTop, bandBottom);
  place(m_decLabel, centred(m_decLabel, pts[2].x(), pts[3].x()), {H - 43, H - 45 - rowHeight - 2}, bandTop,
        bandBottom);
  place(m_waitLabel, centred(m_waitLabel, pts[3].x(), pts[4].x()), {H - 18, H - 20 - rowHeight - 2}, bandTop,
        bandBottom);
  // The speed beside its arrow, between the speed line and the time axis.
  const int M = H / 2;
  place(m_speedLabel, pts[4].x() + 10, {M - rowHeight / 2}, 62, H - 62);
  return placed;
}

void CSingleWaveChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int W = width(), H = height();
  p.setBackgroundMode(Qt::TransparentMode);
  p.setPen(Qt::black);
  const std::vector<QLineF> lines = DrawnLines(W, H);
  const auto titles = TitleRects(W, H);
  // Axes: time, then speed with its arrow head.
  p.drawLine(lines[0]);
  p.drawText(titles[1], Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Time[ms]"));
  p.drawLine(lines[1]);
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon({QPoint(37, 20), QPoint(40, 8), QPoint(43, 20)}));
  p.drawText(titles[0], Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Speed[%1]").arg(m_unit));

  const auto pts = ProfilePoints(W, H);
  const QColor teal = ColorFromRef(0x808000);
  p.setPen(QPen(teal, 2, Qt::SolidLine));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(pts.data(), 5);

  // Extension lines.
  p.setPen(Qt::black);
  for (size_t i = 6; i <= 10; ++i) p.drawLine(lines[i]);

  // Dimension arrows and labels.
  p.setFont(LabelFont());
  p.setPen(teal);
  p.setBrush(teal);
  for (size_t i = 11; i <= 13; ++i)
    HArrow(p, int(lines[i].x1()), int(lines[i].x2()), int(lines[i].y1()));
  VArrow(p, int(lines[14].x1()), int(lines[14].y1()), int(lines[14].y2()));
  const auto boxes = LabelRects(W, H);
  const QString texts[] = {m_accLabel, m_decLabel, m_waitLabel, m_speedLabel};
  for (size_t i = 0; i < boxes.size(); ++i) p.drawText(boxes[i], Qt::AlignLeft | Qt::AlignTop, texts[i]);
}
