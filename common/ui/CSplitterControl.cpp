#include "CSplitterControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ColorRef.h"

namespace {
// The drag line: two 1-pixel lines either side of the drag position, laid
// over the parent so that moving it restores what it covered.
class DragLineWidget : public QWidget {
 public:
  DragLineWidget(QWidget* parent, CSplitterControl* bar) : QWidget(parent), m_bar(bar) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_bar->DrawLine(&p, 0, 0);
  }

 private:
  CSplitterControl* m_bar;
};
}  // namespace

CSplitterControl::CSplitterControl(QWidget* parent) : QWidget(parent) {}

bool CSplitterControl::Create(const QRect& rect, QWidget* parent, int id) {
  QRect r = rect;
  if (r.width() < r.height()) {
    m_orientation = kVertical;
    r.setWidth(3);
    setCursor(Qt::SizeHorCursor);
  } else {
    m_orientation = kHorizontal;
    r.setHeight(3);
    setCursor(Qt::SizeVerCursor);
  }
  setParent(parent);
  m_id = id;
  setGeometry(r);
  show();
  m_min = m_max = Centre();
  m_line = new DragLineWidget(parent, this);
  m_line->hide();
  return true;
}

int CSplitterControl::Centre() const {
  QRect g = geometry();
  return m_orientation == kVertical ? (g.left() + g.left() + g.width()) / 2 : (g.top() + g.top() + g.height()) / 2;
}

void CSplitterControl::SetRange(int before, int after) {
  int c = Centre();
  m_min = c - before;
  m_max = c + after;
}

void CSplitterControl::ChangeWidth(QWidget* window, int delta, int mode) {
  if (!window) return;
  QRect r = window->geometry();
  if (mode == 1) r.setRight(r.right() + delta);
  else if (mode == 2) r.setLeft(r.left() - delta);
  window->setGeometry(r);
  window->update();
}

void CSplitterControl::ChangeHeight(QWidget* window, int delta, int mode) {
  if (!window) return;
  QRect r = window->geometry();
  if (mode == 3) r.setBottom(r.bottom() + delta);
  else if (mode == 4) r.setTop(r.top() - delta);
  window->setGeometry(r);
  window->update();
}

void CSplitterControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  const QPalette& pal = palette();
  // 3-D frame: highlight top-left, shadow bottom-right.
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  QRect inner = r.adjusted(1, 1, -1, -1);
  if (inner.width() > 0 && inner.height() > 0) {
    p.setPen(QPen(ColorFromRef(0xC8C8C8), 1));
    p.setBrush(ColorFromRef(0xDCDCC8));
    p.drawRect(inner.adjusted(0, 0, -1, -1));
  }
}

void CSplitterControl::DrawLine(QPainter* painter, int, int) {
  painter->setPen(QPen(ColorFromRef(0xC8C8C8), 1));
  if (m_orientation == kVertical) {
    painter->drawLine(0, 0, 0, m_line->height() - 1);
    painter->drawLine(2, 0, 2, m_line->height() - 1);
  } else {
    painter->drawLine(0, 0, m_line->width() - 1, 0);
    painter->drawLine(0, 2, m_line->width() - 1, 2);
  }
}

void CSplitterControl::ShowLine(bool show) {
  if (!m_line) return;
  if (!show) {
    m_line->hide();
    return;
  }
  QRect g = geometry();
  if (m_orientation == kVertical) m_line->setGeometry(m_current.x() - 1, g.top(), 3, g.height());
  else m_line->setGeometry(g.left(), m_current.y() - 1, g.width(), 3);
  m_line->show();
  m_line->raise();
  m_line->update();
}

void CSplitterControl::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  m_dragging = true;  // the press holds the mouse until the release
  QRect g = geometry();
  m_current = g.center();
  int c = Centre();
  if (m_orientation == kVertical) m_current.setX(c);
  else m_current.setY(c);
  m_start = c;
  ShowLine(true);
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging && parentWidget()) {
    QPoint pt = mapToParent(event->position().toPoint());
    pt.setX(std::clamp(pt.x(), std::min(m_min, m_max), std::max(m_min, m_max)));
    pt.setY(std::clamp(pt.y(), std::min(m_min, m_max), std::max(m_min, m_max)));
    m_current = pt;
    ShowLine(true);
  }
  QWidget::mouseMoveEvent(event);
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent* event) {
  if (m_dragging) {
    ShowLine(false);
    m_dragging = false;
    QWidget* owner = m_owner ? m_owner.data() : parentWidget();
    if (owner) {
      QRect g = geometry();
      int delta = 0;
      if (m_orientation == kVertical) {
        g.moveLeft(m_current.x() - g.width() / 2);
        delta = m_current.x() - m_start;
      } else {
        g.moveTop(m_current.y() - g.height() / 2);
        delta = m_current.y() - m_start;
      }
      setGeometry(g);
      emit Notify(m_id, kNotifyMoved, delta);
    }
  }
  QWidget::mouseReleaseEvent(event);
}
