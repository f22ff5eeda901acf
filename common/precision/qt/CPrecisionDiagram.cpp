#include "CPrecisionDiagram.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor kInk(40, 40, 40);
const QColor kAxis(90, 90, 90);
const QColor kRange(0, 120, 200);
const QColor kForward(0, 150, 80);
const QColor kBackward(200, 110, 0);
const QColor kOverrun(170, 170, 170);

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width = 1.6) {
  p.setPen(QPen(colour, width));
  p.drawLine(from, to);
  const qreal a = std::atan2(to.y() - from.y(), to.x() - from.x());
  const qreal len = 8;
  QPainterPath head;
  head.moveTo(to);
  head.lineTo(to.x() - len * std::cos(a - 0.4), to.y() - len * std::sin(a - 0.4));
  head.lineTo(to.x() - len * std::cos(a + 0.4), to.y() - len * std::sin(a + 0.4));
  head.closeSubpath();
  p.fillPath(head, colour);
}

// A span from x1 to x2 at height y with end marks toward the axis (down
// when down is set) and its label on the other side.
void Span(QPainter& p, qreal x1, qreal x2, qreal y, bool down, const QString& label, const QColor& colour) {
  p.setPen(QPen(colour, 1.2));
  const qreal d = down ? 5 : -5;
  p.drawLine(QPointF(x1, y), QPointF(x2, y));
  p.drawLine(QPointF(x1, y), QPointF(x1, y + d));
  p.drawLine(QPointF(x2, y), QPointF(x2, y + d));
  const QFontMetrics fm(p.font());
  const qreal tw = fm.horizontalAdvance(label);
  const qreal ty = down ? y - 4 : y + fm.ascent() + 3;
  p.drawText(QPointF((x1 + x2 - tw) / 2, ty), label);
}

void CentredText(QPainter& p, qreal x, qreal baseline, const QString& text) {
  p.drawText(QPointF(x - QFontMetrics(p.font()).horizontalAdvance(text) / 2.0, baseline), text);
}

}  // namespace

CPrecisionDiagram::CPrecisionDiagram(Kind kind, precision::AxisKind axis, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_axis(axis) {
  setMinimumSize(m_kind == kRunPath ? QSize(560, 150) : QSize(190, 120));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

QSize CPrecisionDiagram::sizeHint() const { return m_kind == kRunPath ? QSize(900, 170) : QSize(200, 130); }

void CPrecisionDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPointSizeF(m_kind == kRunPath ? 8.5 : 8);
  p.setFont(f);
  if (m_kind == kRunPath)
    PaintRunPath(p);
  else
    PaintTransmission(p);
}

void CPrecisionDiagram::PaintRunPath(QPainter& p) const {
  const qreal w = width(), h = height();
  const QFontMetrics fm(p.font());
  const qreal left = 24, right = w - 40;
  const qreal xNeg = left, xPos = right;
  const qreal xS = left + (right - left) * 0.16, xE = right - (right - left) * 0.16;
  constexpr int kMarks = 6;  // start, four points between, end
  auto pointX = [&](int i) { return xS + (xE - xS) * i / (kMarks - 1); };
  const qreal yRange = h * 0.13, yForward = h * 0.32, yBackward = h * 0.46, yAxis = h * 0.66, yOver = h * 0.90;

  // The range of the compensation table: the start to the end point.
  Span(p, xS, xE, yRange, true, QStringLiteral("补偿表范围（起止点位，矫正点数 N）"), kRange);

  // The run path: out through every point to the positive overrun, back
  // to the negative overrun; a cyclic run repeats it.
  Arrow(p, QPointF(xNeg, yForward), QPointF(xPos, yForward), kForward);
  Arrow(p, QPointF(xPos, yBackward), QPointF(xNeg, yBackward), kBackward);
  p.setPen(QPen(kForward, 1.2, Qt::DashLine));
  p.drawLine(QPointF(xPos, yForward), QPointF(xPos, yBackward));
  p.setPen(QPen(kBackward, 1.2, Qt::DashLine));
  p.drawLine(QPointF(xNeg, yBackward), QPointF(xNeg, yForward));
  for (int i = 0; i < kMarks; ++i) {
    p.setBrush(kForward);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(pointX(i), yForward), 2.5, 2.5);
    p.setBrush(kBackward);
    p.drawEllipse(QPointF(pointX(i), yBackward), 2.5, 2.5);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(kForward);
  CentredText(p, (xS + xE) / 2, yForward - 4, QStringLiteral("正向：负越程 → 1 → 2 → … → N → 正越程"));
  p.setPen(kBackward);
  CentredText(p, (xS + xE) / 2, yBackward + fm.ascent() + 2, QStringLiteral("反向（循环往复）：正越程 → N → … → 1 → 负越程"));

  // The axis with its points.
  Arrow(p, QPointF(left - 14, yAxis), QPointF(w - 8, yAxis), kAxis, 1.2);
  p.setPen(kInk);
  const QString unit = m_axis == precision::AxisKind::Rotary ? QStringLiteral("(°)") : QStringLiteral("(mm)");
  p.drawText(QPointF(w - 8 - fm.horizontalAdvance(unit), yAxis - 5), unit);
  const QString numbers[kMarks] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("…"), QStringLiteral("N-1"), QStringLiteral("N")};
  for (int i = 0; i < kMarks; ++i) {
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(pointX(i), yAxis - 5), QPointF(pointX(i), yAxis + 5));
    CentredText(p, pointX(i), yAxis - 7, numbers[i]);
  }
  p.setPen(QPen(kOverrun, 1.4));
  for (qreal x : {xNeg, xPos}) p.drawLine(QPointF(x, yAxis - 5), QPointF(x, yAxis + 5));
  p.setPen(kInk);
  const qreal below = yAxis + 6 + fm.ascent();
  CentredText(p, xNeg, below, QStringLiteral("负越程点"));
  CentredText(p, xS, below, QStringLiteral("起始点"));
  CentredText(p, xE, below, QStringLiteral("终点"));
  CentredText(p, xPos, below, QStringLiteral("正越程点"));

  // The overrun distances beyond both ends, and one interval.
  Span(p, xNeg, xS, yOver, true, QStringLiteral("越程距离"), kAxis);
  Span(p, xE, xPos, yOver, true, QStringLiteral("越程距离"), kAxis);
  Span(p, pointX(0), pointX(1), yOver, true, QStringLiteral("间距值"), kAxis);
}

void CPrecisionDiagram::PaintTransmission(QPainter& p) const {
  const qreal w = width(), h = height();
  const QFontMetrics fm(p.font());
  const qreal cy = h * 0.42;
  // Motor.
  const QRectF motor(6, cy - 20, 38, 40);
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(225, 232, 240));
  p.drawRect(motor);
  p.setBrush(Qt::NoBrush);
  CentredText(p, motor.center().x(), cy + fm.ascent() / 2.0 - 1, QStringLiteral("电机"));
  // Gear pair: N on the motor, M driving the screw.
  const qreal rN = 11, rM = 19;
  const QPointF gN(motor.right() + 8 + rN, cy), gM(gN.x() + rN + rM, cy);
  p.drawLine(QPointF(motor.right(), cy), gN);
  p.setBrush(QColor(250, 236, 210));
  p.drawEllipse(gN, rN, rN);
  p.drawEllipse(gM, rM, rM);
  p.setBrush(Qt::NoBrush);
  CentredText(p, gN.x(), cy + fm.ascent() / 2.0 - 1, QStringLiteral("N"));
  CentredText(p, gM.x(), cy + fm.ascent() / 2.0 - 1, QStringLiteral("M"));
  // Screw with its threads.
  const qreal sx = gM.x() + rM, ex = w - 6;
  const QRectF screw(sx, cy - 4, ex - sx, 8);
  p.setPen(QPen(kInk, 1));
  p.drawRect(screw);
  for (qreal x = sx + 4; x + 4 < ex; x += 7) p.drawLine(QPointF(x, cy + 4), QPointF(x + 4, cy - 4));
  // Load on the screw and its travel.
  const qreal lw = std::min<qreal>(40, (ex - sx) * 0.5);
  const QRectF load(sx + (ex - sx - lw) / 2, cy - 15, lw, 30);
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(210, 235, 215));
  p.drawRect(load);
  p.setBrush(Qt::NoBrush);
  CentredText(p, load.center().x(), cy + fm.ascent() / 2.0 - 1, QStringLiteral("负载"));
  Arrow(p, QPointF(load.center().x(), load.top() - 6), QPointF(load.right() + 12, load.top() - 6), kRange);
  // Pitch: one turn of the thread.
  const qreal px = load.right() + 4;
  if (px + 14 < ex) Span(p, px, px + 7, cy + 12, false, QStringLiteral("P"), kRange);
  p.setPen(kInk);
  CentredText(p, w / 2, h - 8 - fm.height(), QStringLiteral("电机旋转一圈负载移动距离"));
  CentredText(p, w / 2, h - 6, QStringLiteral("= 螺距 P × M ÷ N"));
}
