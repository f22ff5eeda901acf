#include "CMyMemDC.h"

#include <QPaintDevice>
#include <QPixmap>

CMyMemDC::CMyMemDC(QPainter* target, const QRect* rect, bool copyBackground)
    : m_target(target), m_offscreen(target->device()->devType() != QInternal::Printer), m_painter(target) {
  QPaintDevice* dev = target->device();
  m_rect = rect ? *rect : QRect(0, 0, dev->width(), dev->height());
  if (!m_offscreen) {
    m_painter->setBackgroundMode(Qt::TransparentMode);
    return;
  }
  m_image = QImage(m_rect.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  if (copyBackground && dev->devType() == QInternal::Image) {
    m_image = static_cast<QImage*>(dev)->copy(m_rect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else if (copyBackground && dev->devType() == QInternal::Pixmap) {
    m_image = static_cast<QPixmap*>(dev)->copy(m_rect).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  } else {
    m_image.fill(target->background().color());
  }
  m_own = std::make_unique<QPainter>(&m_image);
  m_own->translate(-m_rect.topLeft());
  m_own->setBackgroundMode(Qt::TransparentMode);
  m_painter = m_own.get();
}

CMyMemDC::~CMyMemDC() {
  if (!m_offscreen) return;
  m_own->end();
  m_target->drawImage(m_rect.topLeft(), m_image);
}
