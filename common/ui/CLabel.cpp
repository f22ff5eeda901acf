#include "CLabel.h"

#include <QPainter>

CLabel::CLabel(QWidget* parent) : QLabel(parent) {
  m_textColor = palette().color(QPalette::ButtonText);
  m_bkColor = palette().color(QPalette::Button);
  m_font = font();
}

void CLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  if (m_bkMode != kTransparent) p.fillRect(r, m_bkColor);
  if (!m_icon.isNull()) {
    // System icon size, centred.
    const int w = 32, h = 32;
    p.drawPixmap(QRect(r.center().x() - w / 2 + 1, r.center().y() - h / 2 + 1, w, h), m_icon);
    return;
  }
  p.setFont(m_font);
  p.setPen(m_textColor);
  int flags = (m_style & kSsCenter) ? Qt::AlignHCenter : (m_style & kSsRight) ? Qt::AlignRight : Qt::AlignLeft;
  if (m_style & kSsCenterImage) flags |= Qt::AlignVCenter | Qt::TextSingleLine;
  else flags |= Qt::AlignTop | Qt::TextWordWrap;
  p.drawText(r.translated(m_offset), flags, text());
}
