#include "CardPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace cardpictures {

void Arrow(QPainter& p, QPointF a, QPointF b) {
  p.drawLine(a, b);
  const QPointF d = b - a;
  const double len = std::max(1.0, std::hypot(d.x(), d.y()));
  const QPointF u = d / len, n(-u.y(), u.x());
  QPainterPath head;
  head.moveTo(b);
  head.lineTo(b - 9 * u + 4 * n);
  head.lineTo(b - 9 * u - 4 * n);
  head.closeSubpath();
  p.fillPath(head, p.pen().color());
}

QImage SignalPath(int width, int height, bool feed, const QStringList& labels, const QString& out) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 110), 2));
  const int mid = height * 3 / 5;
  const int boxW = 200, boxH = 70;
  int x = 40;
  if (feed) {
    const int cx = 200;
    Arrow(p, QPointF(x, mid), QPointF(cx - 12, mid));
    p.drawEllipse(QPointF(cx, mid), 12, 12);
    p.drawText(QRectF(cx - 12, mid - 12, 24, 24), Qt::AlignCenter, "+");
    const QRectF above(cx - 80, 10, 200, boxH);
    p.drawRect(above);
    Arrow(p, QPointF(cx, above.bottom()), QPointF(cx, mid - 12));
    x = cx + 12;
  }
  for (const QString& label : labels) {
    Arrow(p, QPointF(x, mid), QPointF(x + 40, mid));
    const QRectF box(x + 40, mid - boxH / 2, boxW, boxH);
    p.drawRect(box);
    p.drawText(box.adjusted(0, boxH + 4, 0, boxH + 24), Qt::AlignCenter, label);
    x = static_cast<int>(box.right());
  }
  Arrow(p, QPointF(x, mid), QPointF(std::min(width - 60, x + 60), mid));
  p.drawText(QRectF(std::min(width - 60, x + 60) + 4, mid - 12, 60, 24), Qt::AlignLeft | Qt::AlignVCenter, out);
  return img;
}

QRect AroundControl(const QRect& control) { return control.adjusted(-15, -10, 15, 10); }

QImage SignalPathAround(int width, int height, int start, const QRect& above, const std::vector<PathBox>& boxes,
                        const QString& out) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(Qt::white);
  if (boxes.empty()) return img;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 110), 2));
  const double mid = QRectF(boxes.front().rect).center().y();
  constexpr double kSum = 12;
  // The stops along the line, left to right: the summing point and the boxes.
  std::vector<std::pair<double, double>> stops;
  if (above.isValid()) {
    const double cx = QRectF(above).center().x();
    p.drawRect(QRectF(above));
    p.drawEllipse(QPointF(cx, mid), kSum, kSum);
    p.drawText(QRectF(cx - kSum, mid - kSum, 2 * kSum, 2 * kSum), Qt::AlignCenter, "+");
    Arrow(p, QPointF(cx, QRectF(above).bottom()), QPointF(cx, mid - kSum));
    stops.push_back({cx - kSum, cx + kSum});
  }
  for (const PathBox& b : boxes) {
    const QRectF r(b.rect);
    p.drawRect(r);
    p.drawText(QRectF(r.left(), r.bottom() + 4, r.width(), p.fontMetrics().height() + 4), Qt::AlignCenter, b.label);
    stops.push_back({r.left(), r.right()});
  }
  std::sort(stops.begin(), stops.end());
  double x = start;
  for (const auto& s : stops) {
    Arrow(p, QPointF(x, mid), QPointF(s.first, mid));
    x = s.second;
  }
  const double end = std::min<double>(width - 10 - p.fontMetrics().horizontalAdvance(out), x + 60);
  if (end > x + 12) Arrow(p, QPointF(x, mid), QPointF(end, mid));
  p.drawText(QRectF(end + 4, mid - kSum, width - end - 4, 2 * kSum), Qt::AlignLeft | Qt::AlignVCenter, out);
  return img;
}

QImage FilterChart(int width, int height) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const int l = 30, b = height - 30, t = 20, r = width - 20;
  p.setPen(QPen(Qt::black, 1));
  Arrow(p, QPointF(l, b), QPointF(r, b));
  Arrow(p, QPointF(l, b), QPointF(l, t));
  const int x0 = l + 40, ramp = 120, top = t + 30;
  auto curve = [&](QColor c, int lag) {
    p.setPen(QPen(c, 2));
    QPainterPath path;
    path.moveTo(l, b - 2);
    path.lineTo(x0, b - 2);
    path.lineTo(x0 + ramp + lag, top);
    path.lineTo(r - 10, top);
    p.drawPath(path);
  };
  curve(QColor(0, 90, 200), 0);
  curve(QColor(0, 160, 60), 40);
  curve(QColor(240, 130, 0), 120);
  p.setPen(Qt::black);
  p.drawText(QRectF(x0 + ramp, b + 4, 60, 20), Qt::AlignLeft, "t");
  p.drawText(QRectF(x0 + ramp + 80, b + 4, 60, 20), Qt::AlignLeft, "3t");
  return img;
}

QImage Transmission(int kind, int width, int height) {
  QImage img(width, height, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 110), 2));
  const QRectF motor(6, height / 2.0 - 18, 40, 36);
  p.drawRect(motor);
  p.drawText(motor, Qt::AlignCenter, "M");
  const double cy = height / 2.0;
  switch (kind) {
    case 0:  // ball screw: a threaded shaft and a nut
      p.drawLine(QPointF(46, cy), QPointF(width - 8, cy));
      for (double x = 56; x < width - 12; x += 8) p.drawLine(QPointF(x, cy - 6), QPointF(x + 5, cy + 6));
      p.drawRect(QRectF(width / 2.0 - 15, cy - 14, 30, 28));
      break;
    case 1:  // disc on the shaft
      p.drawLine(QPointF(46, cy), QPointF(width / 2.0, cy));
      p.drawEllipse(QPointF(width / 2.0 + 30, cy), 30, 30);
      break;
    case 2:  // belt over two pulleys
    case 4:  // roller belt
      p.drawEllipse(QPointF(70, cy), 16, 16);
      p.drawEllipse(QPointF(width - 30, cy), 16, 16);
      p.drawLine(QPointF(70, cy - 16), QPointF(width - 30, cy - 16));
      p.drawLine(QPointF(70, cy + 16), QPointF(width - 30, cy + 16));
      if (kind == 4) p.drawRect(QRectF(width / 2.0 - 14, cy - 34, 28, 18));
      break;
    default:  // rack and pinion
      p.drawEllipse(QPointF(width / 2.0, cy - 8), 16, 16);
      p.drawLine(QPointF(54, cy + 10), QPointF(width - 8, cy + 10));
      for (double x = 58; x < width - 8; x += 8) p.drawLine(QPointF(x, cy + 10), QPointF(x + 4, cy + 4));
      break;
  }
  return img;
}

}  // namespace cardpictures
