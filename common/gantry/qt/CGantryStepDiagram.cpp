#include "CGantryStepDiagram.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CGantryStepDiagram::CGantryStepDiagram(const QStringList& labels, int dpiX, int dpiY, QWidget* parent)
    : QWidget(parent), m_labels(labels) {
  const double sx = dpiX / 125.0, sy = dpiY / 125.0;
  for (int i = 0; i < labels.size(); ++i)
    m_boxes.emplace_back(static_cast<int>((20 + 160 * i) * sx), static_cast<int>(20 * sy), static_cast<int>(120 * sx),
                         static_cast<int>(40 * sy));
  setMinimumHeight(sizeHint().height());
}

QSize CGantryStepDiagram::sizeHint() const {
  if (m_boxes.empty()) return {100, 80};
  return {m_boxes.back().right() + 20, m_boxes.back().bottom() + 20};
}

int CGantryStepDiagram::BoxAt(const QPoint& p) const {
  for (size_t i = 0; i < m_boxes.size(); ++i)
    if (m_boxes[i].contains(p)) return static_cast<int>(i);
  return -1;
}

void CGantryStepDiagram::mousePressEvent(QMouseEvent* event) {
  const int i = BoxAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && i >= 0) emit Clicked(i);
  QWidget::mousePressEvent(event);
}

void CGantryStepDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, height());
  bg.setColorAt(0, QColor(245, 245, 245));
  bg.setColorAt(1, Qt::white);
  p.fillRect(rect(), bg);
  p.setPen(QColor(160, 160, 160));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QColor green(46, 139, 87);
  for (size_t i = 0; i < m_boxes.size(); ++i) {
    const QRect& b = m_boxes[i];
    p.fillRect(b.translated(3, 3), QColor(0, 0, 0, 26));  // 10 % grey at 20 % opacity
    p.fillRect(b, Qt::white);
    p.setPen(QPen(green, 2));
    p.drawRect(b);
    p.setPen(Qt::black);
    p.drawText(b, Qt::AlignCenter, m_labels.at(static_cast<int>(i)));
    if (i + 1 == m_boxes.size()) continue;
    const QRect& n = m_boxes[i + 1];
    const QPoint a(b.right() + 4, b.center().y()), e(n.left() - 4, n.center().y());
    p.setPen(QPen(green, 2));
    p.drawLine(a, e);
    QPainterPath head;
    head.moveTo(e);
    head.lineTo(e + QPoint(-8, -5));
    head.lineTo(e + QPoint(-8, 5));
    head.closeSubpath();
    p.fillPath(head, green);
  }
}
