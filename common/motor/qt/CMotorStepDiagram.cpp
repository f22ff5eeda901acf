#include "CMotorStepDiagram.h"

#include <QPainter>
#include <QPainterPath>

const QColor CMotorStepDiagram::kGrey(211, 211, 211);
const QColor CMotorStepDiagram::kGreen(144, 238, 144);

CMotorStepDiagram::CMotorStepDiagram(QWidget* parent)
    : QWidget(parent),
      m_labels{QString::fromUtf8("电机参数"), QString::fromUtf8("反馈设置"), QString::fromUtf8("过载保护")},
      m_colours(3, kGrey) {
  setObjectName("6516");
  setMinimumHeight(50);
}

void CMotorStepDiagram::SetBoxColour(int box, const QColor& c) {
  if (box < 0 || box >= static_cast<int>(m_colours.size())) return;
  m_colours[static_cast<size_t>(box)] = c;
  update();
}

QColor CMotorStepDiagram::BoxColour(int box) const {
  return box >= 0 && box < static_cast<int>(m_colours.size()) ? m_colours[static_cast<size_t>(box)] : QColor();
}

QRect CMotorStepDiagram::BoxRect(int box) { return QRect(QPoint(20 + 150 * box, 0), QPoint(140 + 150 * box, 40)); }

void CMotorStepDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The diagram is centred in the control.
  const int width = BoxRect(2).right() + 20;
  p.translate(std::max(0, (this->width() - width) / 2), 4);
  for (int i = 0; i < 3; ++i) {
    const QRectF r = BoxRect(i);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(26, 26, 26, 51));
    p.drawRoundedRect(r.translated(3, 3), 6, 6);
    p.setPen(QPen(kGrey, 1));
    p.setBrush(m_colours[static_cast<size_t>(i)]);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, m_labels[i]);
  }
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::black);
  for (int i = 0; i < 2; ++i) {
    const QRectF from = BoxRect(i), to = BoxRect(i + 1);
    const QPointF a(from.right() + 1, from.center().y()), b(to.left() - 1, to.center().y());
    p.drawLine(a, b - QPointF(6, 0));
    QPainterPath head;
    head.moveTo(b);
    head.lineTo(b - QPointF(8, 4));
    head.lineTo(b - QPointF(8, -4));
    head.closeSubpath();
    p.drawPath(head);
  }
}
