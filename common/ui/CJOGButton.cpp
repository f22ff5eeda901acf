#include "CJOGButton.h"

#include <QMouseEvent>

CJOGButton::CJOGButton(QWidget* parent, int controlId) : QPushButton(parent), m_id(controlId) {}

void CJOGButton::mousePressEvent(QMouseEvent* event) {
  QPushButton::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) emit Command((static_cast<unsigned>(m_id) & 0xFFFFu) | (kPressed << 16));
}

void CJOGButton::mouseReleaseEvent(QMouseEvent* event) {
  QPushButton::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit Command((static_cast<unsigned>(m_id) & 0xFFFFu) | (kReleased << 16));
}
