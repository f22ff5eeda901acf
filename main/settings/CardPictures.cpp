#include "CardPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace cardpictures {

namespace {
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
}  // namespace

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

}  // namespace cardpictures
