#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>

// Off-screen drawing surface for flicker-free painting: drawing goes to an
// image of the rectangle, copied onto the target when the object ends. A
// printer target is drawn on directly.
class CMyMemDC {
 public:
  // rect null: the target device's whole area.
  CMyMemDC(QPainter* target, const QRect* rect = nullptr, bool copyBackground = false);
  ~CMyMemDC();
  CMyMemDC(const CMyMemDC&) = delete;
  CMyMemDC& operator=(const CMyMemDC&) = delete;

  QPainter* operator->() { return m_painter; }
  QPainter& Painter() { return *m_painter; }
  bool IsOffscreen() const { return m_offscreen; }
  QRect Rect() const { return m_rect; }

 private:
  QPainter* m_target;
  QRect m_rect;
  bool m_offscreen;
  QImage m_image;
  std::unique_ptr<QPainter> m_own;
  QPainter* m_painter;
};
