#include "IdentifyWidgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

CIdentifyGauge::CIdentifyGauge(double min, double max, int pointers, bool fullCircle, QWidget* parent)
    : QWidget(parent), m_min(min), m_max(max), m_full(fullCircle) {
  for (int i = 0; i < pointers; ++i) {
    m_shown.push_back(min);
    m_target.push_back(min);
    m_length.push_back(0.8);
    m_colour.push_back(QColor(200, 30, 30));
    auto* a = new QVariantAnimation(this);
    a->setDuration(100);
    connect(a, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& v) {
      m_shown[static_cast<size_t>(i)] = v.toDouble();
      update();
    });
    m_anim.push_back(a);
  }
  setMinimumSize(120, 120);
}

void CIdentifyGauge::SetPointerStyle(int index, double length, QColor colour) {
  m_length.at(static_cast<size_t>(index)) = length;
  m_colour.at(static_cast<size_t>(index)) = colour;
  update();
}

void CIdentifyGauge::SetPointer(int index, double value) {
  const auto i = static_cast<size_t>(index);
  value = std::clamp(value, m_min, m_max);
  m_target.at(i) = value;
  QVariantAnimation* a = m_anim.at(i);
  a->stop();
  a->setStartValue(m_shown[i]);
  a->setEndValue(value);
  a->start();
}

void CIdentifyGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height()) - 8;
  const QPointF c(width() / 2.0, height() / 2.0);
  const double r = side / 2.0;
  QRadialGradient face(c, r);
  face.setColorAt(0, QColor(250, 250, 250));
  face.setColorAt(1, QColor(215, 220, 228));
  p.setPen(QPen(QColor(90, 100, 115), 2));
  p.setBrush(face);
  p.drawEllipse(c, r, r);
  // Scale: start at the bottom left (or the top for the full circle), clockwise.
  const double start = m_full ? 90.0 : 225.0, span = m_full ? 360.0 : 270.0;
  auto angleOf = [&](double v) { return (start - span * (v - m_min) / (m_max - m_min)) * M_PI / 180.0; };
  const int ticks = m_full ? 12 : 11;
  QFont f = font();
  f.setPointSizeF(std::max(6.0, side / 18.0));
  p.setFont(f);
  for (int t = 0; t <= ticks; ++t) {
    if (m_full && t == ticks) break;
    const double v = m_min + (m_max - m_min) * t / ticks;
    const double a = angleOf(v);
    const QPointF dir(std::cos(a), -std::sin(a));
    p.setPen(QPen(QColor(60, 60, 70), 1.5));
    p.drawLine(c + dir * (r * 0.86), c + dir * (r * 0.97));
    if (t % (m_full ? 3 : 2) == 0) {
      const QPointF at = c + dir * (r * 0.70);
      p.drawText(QRectF(at.x() - 18, at.y() - 8, 36, 16), Qt::AlignCenter, QString::number(std::lround(v)));
    }
  }
  for (size_t i = 0; i < m_shown.size(); ++i) {
    const double a = angleOf(m_shown[i]);
    const QPointF dir(std::cos(a), -std::sin(a));
    p.setPen(QPen(m_colour[i], i == 0 ? 3 : 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + dir * (r * m_length[i]));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 70));
  p.drawEllipse(c, r * 0.06, r * 0.06);
}

CColorLamp::CColorLamp(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
  m_timer->setInterval(500);  // a 1000 ms period
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_dim = !m_dim;
    update();
  });
  setFixedSize(25, 25);
}

void CColorLamp::SetColours(QColor fill, QColor outline, bool withOutline) {
  m_fill = fill;
  m_outline = outline;
  m_withOutline = withOutline;
  update();
}

void CColorLamp::SetBlinking(bool on) {
  m_dim = false;
  if (on)
    m_timer->start();
  else
    m_timer->stop();
  update();
}

bool CColorLamp::Blinking() const { return m_timer->isActive(); }

void CColorLamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  QRadialGradient g(box.center(), box.width() / 2, box.topLeft() + QPointF(box.width() / 3, box.height() / 3));
  const QColor light(255, 255, 224);
  g.setColorAt(0, light);
  g.setColorAt(1, m_dim ? m_fill.lighter(150) : m_fill);
  p.setBrush(g);
  p.setPen(m_withOutline ? QPen(m_outline, 2) : Qt::NoPen);
  p.drawEllipse(box);
}

CBusyAnimation::CBusyAnimation(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
  m_timer->setInterval(200);
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_frame = (m_frame + 1) % 8;
    update();
  });
  setFixedSize(32, 32);
}

void CBusyAnimation::Play(bool on) {
  if (on)
    m_timer->start();
  else
    m_timer->stop();
  update();
}

bool CBusyAnimation::Playing() const { return m_timer->isActive(); }

void CBusyAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(width() / 2.0, height() / 2.0);
  for (int i = 0; i < 8; ++i) {
    const double a = (i * 45.0) * M_PI / 180.0;
    const int age = (m_frame - i + 8) % 8;
    QColor dot(30, 90, 200);
    dot.setAlpha(Playing() ? 255 - age * 28 : 70);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * 11.0, 3.2, 3.2);
  }
}
