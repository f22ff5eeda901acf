// Thinning of a long line to what a pixel raster can show: of every run of
// consecutive vertices that fall into one pixel column only the first, the
// extreme (in the order they occur) and the last vertex are kept, so the
// column's whole min-max span is drawn and no peak disappears, while the
// number of vertices stays at about four per column.
#pragma once

#include <QPoint>
#include <QPolygon>

class ColumnPolyline {
 public:
  explicit ColumnPolyline(bool thin = true) : m_thin(thin) {}
  void Reserve(int n) { m_out.reserve(n); }
  void Add(int x, int y) {
    if (!m_thin) {
      m_out.append(QPoint(x, y));
      return;
    }
    if (m_open && x == m_x) {
      if (y < m_lo) { m_lo = y; m_loAt = m_n; }
      if (y > m_hi) { m_hi = y; m_hiAt = m_n; }
      m_lastY = y;
      ++m_n;
      return;
    }
    Flush();
    m_open = true;
    m_x = x;
    m_firstY = m_lastY = m_lo = m_hi = y;
    m_loAt = m_hiAt = 0;
    m_n = 1;
  }
  // The thinned line; the builder is empty afterwards.
  QPolygon Take() {
    Flush();
    QPolygon out;
    out.swap(m_out);
    return out;
  }

 private:
  void Push(int y) {
    if (m_out.isEmpty() || m_out.back() != QPoint(m_x, y)) m_out.append(QPoint(m_x, y));
  }
  void Flush() {
    if (!m_open) return;
    Push(m_firstY);
    if (m_n > 1) {
      Push(m_loAt < m_hiAt ? m_lo : m_hi);
      Push(m_loAt < m_hiAt ? m_hi : m_lo);
      Push(m_lastY);
    }
    m_open = false;
  }

  bool m_thin;
  bool m_open = false;
  int m_x = 0, m_firstY = 0, m_lastY = 0, m_lo = 0, m_hi = 0, m_loAt = 0, m_hiAt = 0, m_n = 0;
  QPolygon m_out;
};

class QImage;
class QPainter;

// Draws a one-pixel line through the thinned vertices: runs inside one
// pixel column and steps to the next column are filled as vertical spans
// straight into the picture; longer steps go through the painter. Outside
// the picture nothing is written.
void DrawColumnLine(QImage& image, QPainter& painter, unsigned colour, const QPolygon& line);
