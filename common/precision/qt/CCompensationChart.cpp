#include "CCompensationChart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

CCompensationChart::CCompensationChart(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 200);
}

void CCompensationChart::SetSeries(QVector<Series> series) {
  m_series = std::move(series);
  update();
}

void CCompensationChart::SetTitles(const QString& x, const QString& y) {
  m_xTitle = x;
  m_yTitle = y;
  update();
}

void CCompensationChart::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm(font());
  const int left = fm.horizontalAdvance("-0000.00") + fm.height() + 8, bottom = 2 * fm.height() + 8;
  const int legend = fm.height() + 6;
  const QRect plot(left, legend + 4, width() - left - 16, height() - bottom - legend - 4);
  if (plot.width() < 20 || plot.height() < 20) return;
  double x0 = 0, x1 = 1, y0 = -1, y1 = 1;
  bool any = false;
  for (const Series& s : m_series)
    for (const QPointF& p : s.points) {
      if (!any) {
        x0 = x1 = p.x();
        y0 = y1 = p.y();
        any = true;
      }
      x0 = std::min(x0, p.x());
      x1 = std::max(x1, p.x());
      y0 = std::min(y0, p.y());
      y1 = std::max(y1, p.y());
    }
  if (x1 - x0 < 1e-12) x1 = x0 + 1;
  if (y1 - y0 < 1e-12) {
    y0 -= 1;
    y1 += 1;
  }
  const double pad = (y1 - y0) * 0.08;
  y0 -= pad;
  y1 += pad;
  auto map = [&](const QPointF& p) {
    return QPointF(plot.left() + (p.x() - x0) / (x1 - x0) * plot.width(),
                   plot.bottom() - (p.y() - y0) / (y1 - y0) * plot.height());
  };
  g.setPen(QColor(220, 220, 220));
  for (int i = 0; i <= 4; ++i) {
    const int y = plot.top() + plot.height() * i / 4;
    g.drawLine(plot.left(), y, plot.right(), y);
    const int x = plot.left() + plot.width() * i / 4;
    g.drawLine(x, plot.top(), x, plot.bottom());
  }
  g.setPen(Qt::black);
  g.drawRect(plot);
  for (int i = 0; i <= 4; ++i) {
    const double yv = y1 - (y1 - y0) * i / 4;
    const int y = plot.top() + plot.height() * i / 4;
    g.drawText(QRect(fm.height() + 2, y - fm.height() / 2, left - fm.height() - 6, fm.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(yv, 'f', 2));
    const double xv = x0 + (x1 - x0) * i / 4;
    const int x = plot.left() + plot.width() * i / 4;
    g.drawText(QRect(x - 40, plot.bottom() + 2, 80, fm.height()), Qt::AlignCenter, QString::number(xv, 'g', 5));
  }
  g.drawText(QRect(plot.left(), height() - fm.height() - 2, plot.width(), fm.height()), Qt::AlignCenter, m_xTitle);
  g.save();
  g.translate(2, plot.center().y());
  g.rotate(-90);
  g.drawText(QRect(-plot.height() / 2, 0, plot.height(), fm.height()), Qt::AlignCenter, m_yTitle);
  g.restore();
  int lx = plot.left();
  for (const Series& s : m_series) {
    g.setPen(QPen(s.color, 2));
    g.drawLine(lx, legend / 2 + 2, lx + 20, legend / 2 + 2);
    g.setPen(Qt::black);
    g.drawText(QPoint(lx + 24, legend / 2 + 2 + fm.ascent() / 2), s.name);
    lx += 30 + fm.horizontalAdvance(s.name) + 16;
  }
  g.setClipRect(plot.adjusted(-3, -3, 3, 3));
  for (const Series& s : m_series) {
    if (s.points.isEmpty()) continue;
    QPainterPath path(map(s.points.front()));
    for (const QPointF& p : s.points) path.lineTo(map(p));
    g.setPen(QPen(s.color, 1.5));
    g.drawPath(path);
    for (const QPointF& p : s.points) g.drawEllipse(map(p), 2, 2);
  }
}
