#include "COverloadCurveChart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

COverloadCurveChart::COverloadCurveChart(QWidget* parent) : QWidget(parent) {
  setObjectName("6621");
  setMinimumSize(320, 220);
}

void COverloadCurveChart::SetPoints(std::vector<std::pair<double, double>> points) {
  m_points = std::move(points);
  update();
}

namespace {
// A round step for about n divisions of span.
double NiceStep(double span, int n) {
  if (span <= 0) return 1;
  const double raw = span / n, p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}
}  // namespace

void COverloadCurveChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QRect plot = rect().adjusted(56, 24, -16, -40);
  double x0 = 100, x1 = 500, y0 = 0, y1 = 10;
  if (!m_points.empty()) {
    x0 = x1 = m_points[0].first;
    y1 = m_points[0].second;
    for (const auto& [x, y] : m_points) {
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
    if (x1 - x0 < 1) x1 = x0 + 1;
    if (y1 <= 0) y1 = 1;
  }
  const double xs = NiceStep(x1 - x0, 6), ys = NiceStep(y1 - y0, 5);
  x0 = std::floor(x0 / xs) * xs, x1 = std::ceil(x1 / xs) * xs, y1 = std::ceil(y1 / ys) * ys;
  auto px = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
  auto py = [&](double y) { return plot.bottom() - (y - y0) / (y1 - y0) * plot.height(); };
  p.setPen(QColor(220, 220, 220));
  for (double x = x0; x <= x1 + xs / 2; x += xs) p.drawLine(QPointF(px(x), plot.top()), QPointF(px(x), plot.bottom()));
  for (double y = y0; y <= y1 + ys / 2; y += ys) p.drawLine(QPointF(plot.left(), py(y)), QPointF(plot.right(), py(y)));
  p.setPen(Qt::black);
  p.drawRect(plot);
  for (double x = x0; x <= x1 + xs / 2; x += xs)
    p.drawText(QRectF(px(x) - 30, plot.bottom() + 2, 60, 16), Qt::AlignCenter, QString::number(x));
  for (double y = y0; y <= y1 + ys / 2; y += ys)
    p.drawText(QRectF(0, py(y) - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(y));
  p.drawText(QRectF(plot.left(), plot.bottom() + 18, plot.width(), 18), Qt::AlignCenter,
             QString::fromUtf8("过载电流-%"));
  p.save();
  p.translate(12, plot.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-80, -10, 160, 20), Qt::AlignCenter, QString::fromUtf8("过载时间-S"));
  p.restore();
  p.drawText(QRectF(plot.left(), 2, plot.width(), 20), Qt::AlignCenter, SeriesName());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 90, 200), 2));
  for (size_t i = 1; i < m_points.size(); ++i)
    p.drawLine(QPointF(px(m_points[i - 1].first), py(m_points[i - 1].second)),
               QPointF(px(m_points[i].first), py(m_points[i].second)));
  p.setBrush(QColor(0, 90, 200));
  for (const auto& [x, y] : m_points) p.drawEllipse(QPointF(px(x), py(y)), 2.5, 2.5);
}
