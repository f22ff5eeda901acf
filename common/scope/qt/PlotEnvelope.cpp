#include "PlotEnvelope.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

void DrawColumnLine(QImage& image, QPainter& painter, unsigned colour, const QPolygon& line) {
  const int w = image.width(), h = image.height();
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto span = [&](int x, int y0, int y1) {
    if (x < 0 || x >= w) return;
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, h - 1);
    for (int y = y0; y <= y1; ++y) reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
  };
  if (line.size() == 1) span(line[0].x(), line[0].y(), line[0].y());
  for (int i = 1; i < line.size(); ++i) {
    const QPoint a = line[i - 1], b = line[i];
    const int dx = b.x() - a.x();
    if (dx == 0) {
      span(a.x(), a.y(), b.y());
    } else if (dx == 1 || dx == -1) {
      // Half the step in each column keeps the line connected.
      const int mid = a.y() + (b.y() - a.y()) / 2;
      span(a.x(), a.y(), mid);
      span(b.x(), mid, b.y());
    } else {
      painter.drawLine(a, b);
    }
  }
}
