#include "CModeDiagram.h"

#include "CardPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
const QColor kOutline(46, 139, 87);
const QColor kLine(128, 128, 128);
const QColor kShadow(25, 25, 25, 51);  // 0.1 grey at opacity 0.2
}  // namespace

CModeDiagram::CModeDiagram(QWidget* parent) : QWidget(parent) {}

void CModeDiagram::Build(const std::vector<Block>& blocks, const std::vector<Connector>& connectors, QPoint dpi) {
  m_blocks = blocks;
  m_connectors = connectors;
  m_dpi = dpi;
  update();
}

QRect CModeDiagram::BlockRect(int number) const {
  if (number < 1 || number > BlockCount()) return {};
  const Block& b = BlockAt(number);
  return QRect(Convert(b.left, m_dpi.x()), Convert(b.top, m_dpi.y()), Convert(b.width, m_dpi.x()),
               Convert(b.height, m_dpi.y()));
}

int CModeDiagram::BlockNumber(const QString& text) const {
  for (int i = 1; i <= BlockCount(); ++i)
    if (QString::fromUtf8(BlockAt(i).text) == text) return i;
  return 0;
}

QPoint CModeDiagram::AnchorPoint(int block, Anchor anchor) const {
  const QRect r = BlockRect(block);
  const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
  switch (anchor) {
    case kLeft: return {l, t + h / 2};
    case kRight: return {l + w, t + h / 2};
    case kTop: return {l + w / 2, t};
    case kBottom: return {l + w / 2, t + h};
    default: return {l + w / 2, t + h / 2};
  }
}

std::vector<QPoint> CModeDiagram::Path(int index) const {
  const Connector& c = ConnectorAt(index);
  std::vector<QPoint> p{AnchorPoint(c.from, c.fromAnchor)};
  for (const QPoint& v : c.via) p.push_back({Convert(v.x(), m_dpi.x()), Convert(v.y(), m_dpi.y())});
  p.push_back(AnchorPoint(c.to, c.toAnchor));
  return p;
}

void CModeDiagram::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(rect().topLeft(), rect().bottomRight());
  bg.setColorAt(0, QColor(245, 245, 245));
  bg.setColorAt(1, Qt::white);
  p.fillRect(rect(), bg);
  p.setPen(kLine);
  p.drawRect(rect().adjusted(0, 0, -1, -1));

  // Connectors under the blocks, their arrowheads at the target.
  for (int i = 0; i < ConnectorCount(); ++i) {
    const std::vector<QPoint> path = Path(i);
    p.setPen(QPen(kLine, 1.5));
    for (size_t k = 1; k < path.size(); ++k) p.drawLine(path[k - 1], path[k]);
    const Connector& c = ConnectorAt(i);
    if (c.arrow && path.size() >= 2) cardpictures::Arrow(p, path[path.size() - 2], path.back());
    if (c.text && path.size() >= 2) {
      const QPoint mid = (path[path.size() / 2 - (path.size() % 2 ? 0 : 1)] + path[path.size() / 2]) / 2;
      p.setPen(c.textColor);
      p.drawText(QRect(mid.x() - 40, mid.y() - 18, 80, 16), Qt::AlignCenter, QString::fromUtf8(c.text));
    }
  }
  for (int n = 1; n <= BlockCount(); ++n) {
    const Block& b = BlockAt(n);
    const QRect r = BlockRect(n);
    if (b.kind != kLabel) {
      QPainterPath shape;
      if (b.kind == kCircle) shape.addEllipse(QRectF(r));
      else if (b.kind == kTerminal) {
        const double radius = std::min(r.width(), r.height()) / 2.0;
        shape.addRoundedRect(QRectF(r), radius, radius);
      } else {
        shape.addRoundedRect(QRectF(r), 5, 5);
      }
      p.fillPath(shape.translated(3, 3), kShadow);
      p.fillPath(shape, Qt::white);
      p.setPen(QPen(kOutline, 1.5));
      p.drawPath(shape);
    }
    p.setPen(Qt::black);
    // A caption keeps one line inside its outline: the font shrinks to fit
    // (a capsule's round ends are left clear); only past that it wraps.
    const QString text = QString::fromUtf8(b.text);
    const int room = r.width() - (b.kind == kTerminal ? r.height() / 2 : b.kind == kLabel ? 0 : 6);
    const int wide = p.fontMetrics().horizontalAdvance(text);
    p.save();
    if (room > 0 && wide > room) {
      QFont small = p.font();
      const double size = small.pointSizeF() > 0 ? small.pointSizeF() : small.pixelSize() * 0.75;
      small.setPointSizeF(std::max(size * 0.7, size * room / wide * 0.97));
      p.setFont(small);
    }
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
  }
}
