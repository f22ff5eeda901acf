#include "Clcd7.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cstdlib>
#include <vector>

Clcd7::Clcd7(QWidget* parent, int controlId) : QWidget(parent), m_id(controlId) {}

std::array<bool, 7> Clcd7::SegmentsOf(int value) {
  // Bits a b c d e f g per value 0-15.
  static const char* const kLit[16] = {"abcdef", "bc",    "abdeg", "abcdg", "bcfg",  "acdfg", "acdefg", "abc",
                                       "abcdefg", "abcdfg", "abcefg", "cdefg", "deg", "bcdeg", "adefg", "aefg"};
  std::array<bool, 7> lit{};
  if (value < 0 || value > 15) return lit;
  for (const char* p = kLit[value]; *p; ++p) {
    switch (*p) {
      case 'a': lit[a] = true; break;
      case 'b': lit[b] = true; break;
      case 'c': lit[c] = true; break;
      case 'd': lit[d] = true; break;
      case 'e': lit[e] = true; break;
      case 'f': lit[f] = true; break;
      case 'g': lit[g] = true; break;
    }
  }
  return lit;
}

std::vector<QPoint> Clcd7::SegmentPolygon(int segment, int w, int h, int t, int gp) {
  const int bb = h / 2;
  switch (segment) {
    case a: return {{0, 0}, {w, 0}, {w - t, t}, {t, t}};
    case d: return {{t, h - t}, {w - t, h - t}, {w, h}, {0, h}};
    case g:
      return {{t, gp + bb - t / 2}, {w - t, gp + bb - t / 2}, {w, bb}, {w - t, bb + gp + t / 2},
              {t, bb + gp + t / 2}, {0, bb + gp}};
    case f: return {{0, gp}, {0, bb}, {t, bb - t / 2}, {t, t + gp}};
    case e: return {{0, bb + 2 * gp}, {0, 2 * bb - gp}, {t, 2 * bb - gp - t}, {t, bb + 2 * gp + t / 2}};
    case b: return {{w - t, t + gp}, {w - t, bb - t / 2}, {w, bb - gp}, {w, gp}};
    case c: return {{w - t, bb + 2 * gp + t / 2}, {w - t, 2 * bb - gp - t}, {w, 2 * bb - gp}, {w, bb + gp}};
  }
  return {};
}

void Clcd7::Post(unsigned message) {
  QPointer<Clcd7> self(this);
  int id = m_id;
  QMetaObject::invokeMethod(
      this, [self, message, id] {
        if (self) emit self->PostMessage(message, id, 0);
      },
      Qt::QueuedConnection);
}

void Clcd7::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  if (m_firstPaint) {
    if (m_thickness == 0) m_thickness = w / 4;
    Post(kChanged);
  }
  if (m_value < m_min) {
    m_value = m_max;
    Post(kBorrow);
  } else if (m_value > m_max) {
    m_value = m_min;
    Post(kCarry);
  }
  const auto lit = SegmentsOf(m_value);
  QPainter p(this);
  p.setPen(Qt::NoPen);
  for (int s = 0; s < 7; ++s) {
    std::vector<QPoint> pts = SegmentPolygon(s, w, h, m_thickness, m_gap);
    p.setBrush(lit[s] ? m_on : m_off);
    p.drawPolygon(pts.data(), static_cast<int>(pts.size()));
  }
  if (!m_firstPaint && m_value != m_lastPainted) Post(kChanged);
  m_firstPaint = false;
  m_lastPainted = m_value;
}

void Clcd7::mousePressEvent(QMouseEvent* event) {
  // The press holds the mouse for the digit until the release.
  if (event->button() == Qt::LeftButton) m_dragRef = event->position().toPoint();
}

void Clcd7::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }

void Clcd7::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  QPoint pt = event->position().toPoint();
  if (std::abs(pt.x() - m_dragRef.x()) > 10) {
    m_value += pt.x() > m_dragRef.x() ? 1 : -1;
    m_dragRef = pt;
    update();
  }
}
