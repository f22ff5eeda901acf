#include "CHomingPicture.h"

#include <QPainter>
#include <QPainterPath>

#include "PngResource.h"

CHomingPicture::CHomingPicture(QWidget* parent) : QWidget(parent) {
  setMinimumSize(370, 160);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CHomingPicture::SetRow(const HomingModeItem* row) {
  m_image = QImage();
  m_id = row ? row->picture : 0;
  // A picture shipped as a resource wins; otherwise the sketch.
  if (row && !LoadPngResource(&m_image, row->picture)) m_image = Draw(*row);
  hide();
  show();
  update();
}

namespace {
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const double dir = to.x() >= from.x() ? 1 : -1;
  QPainterPath head;
  head.moveTo(to);
  head.lineTo(to.x() - dir * 8, to.y() - 4);
  head.lineTo(to.x() - dir * 8, to.y() + 4);
  head.closeSubpath();
  p.fillPath(head, p.pen().color());
}
}  // namespace

QImage CHomingPicture::Draw(const HomingModeItem& row) {
  QImage img(360, 150, QImage::Format_ARGB32);
  img.fill(QColor(250, 250, 246));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QString origin = QString::fromStdString(row.origin);
  const bool positive = QString::fromStdString(row.direction) == QString::fromUtf8("正方向");
  const bool turns = QString::fromStdString(row.limit) == QString::fromUtf8("反转");
  const bool limitSwitch = origin.contains(QString::fromUtf8("限位"));
  const bool homeSwitch = origin.contains(QString::fromUtf8("原点开关"));
  const bool zSignal = origin.contains(QChar('z'), Qt::CaseInsensitive) ||
                       QString::fromStdString(row.finish).contains(QChar('z'), Qt::CaseInsensitive);
  // Axis with the negative end on the left.
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.drawLine(20, 110, 340, 110);
  p.setFont(QFont(p.font().family(), 8));
  p.drawText(QRectF(4, 114, 40, 14), Qt::AlignLeft, "-");
  p.drawText(QRectF(316, 114, 40, 14), Qt::AlignRight, "+");
  // Switches: limit switches at the ends, the home switch in the middle.
  p.setPen(QPen(QColor(170, 40, 40), 2));
  if (limitSwitch || turns) {
    p.drawRect(22, 88, 10, 20);
    p.drawRect(328, 88, 10, 20);
  }
  if (homeSwitch) {
    p.setBrush(QColor(230, 190, 60));
    p.drawRect(160, 90, 40, 18);
    p.setBrush(Qt::NoBrush);
  }
  if (zSignal) {
    p.setPen(QPen(QColor(40, 90, 170), 1, Qt::DashLine));
    for (int x = 60; x < 330; x += 40) p.drawLine(x, 100, x, 120);
  }
  // The search: out in the start direction, back after a turn, the end mark.
  p.setPen(QPen(QColor(20, 120, 60), 2));
  const double start = 180, far = positive ? 320 : 40;
  if (row.direction.empty()) {
    p.setBrush(QColor(20, 120, 60));
    p.drawEllipse(QPointF(start, 70), 6, 6);
  } else {
    Arrow(p, QPointF(start, 40), QPointF(far, 40));
    if (turns || limitSwitch) Arrow(p, QPointF(far, 60), QPointF(positive ? start + 20 : start - 20, 60));
    const QString finish = QString::fromStdString(row.finish);
    double end = turns ? (positive ? start + 20 : start - 20) : far;
    if (homeSwitch) end = finish.contains(QString::fromUtf8("负方向侧")) ? 160 : 200;  // an edge of the switch
    p.setPen(QPen(QColor(20, 120, 60), 3));
    p.drawLine(QPointF(end, 72), QPointF(end, 100));
  }
  p.setPen(QColor(40, 40, 40));
  p.drawText(QRectF(6, 4, 348, 16), Qt::AlignLeft, QString::number(row.method) + "  " + origin);
  p.drawText(QRectF(6, 128, 348, 18), Qt::AlignLeft, QString::fromStdString(row.finish).trimmed());
  return img;
}

void CHomingPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().mid().color());
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (m_image.isNull()) return;
  const int w = std::min(m_image.width(), width() - 10), h = std::min(m_image.height(), height() - 10);
  // Black is transparent in the shipped pictures.
  QImage shown = m_image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < shown.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < shown.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0) line[x] = 0;
  }
  p.drawImage(QRect(5, 5, w, h), shown);
}
