#include "CSpectrumChart.h"

#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
QColor FromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
constexpr int kLeft = 70, kRight = 20, kTop = 64, kBottom = 44, kGap = 10;

double NiceStep(double span, int ticks) {
  if (span <= 0) return 1;
  const double raw = span / ticks;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}
}  // namespace

CSpectrumChart::CSpectrumChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setMinimumSize(600, 300);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void CSpectrumChart::SetSpectra(std::vector<ChannelSpectrum> spectra) {
  m_spectra = std::move(spectra);
  if (!m_spectra.empty()) {
    m_xFirst = m_spectra.back().xFirst;
    m_xLast = m_spectra.back().xLast;
  }
  if (!(m_xLast > m_xFirst)) m_xLast = m_xFirst + 1;  // N <= 4: nothing shown, a unit span
  update();
}

QRect CSpectrumChart::PlotRect() const {
  return QRect(kLeft, kTop, std::max(width() - kLeft - kRight, 10), std::max(height() - kTop - kBottom, 10));
}

QRect CSpectrumChart::PaneRect(size_t j) const {
  const QRect plot = PlotRect();
  const size_t c = std::max<size_t>(m_spectra.size(), 1);
  const int share = c <= 1 ? 50 : static_cast<int>(100 / c);
  if (c == 1) return plot;
  const int h = plot.height() * share / 100;
  if (j + 1 < c) return QRect(plot.left(), plot.top() + static_cast<int>(j) * (h + kGap), plot.width(), h);
  const int top = plot.top() + static_cast<int>(c - 1) * (h + kGap);
  return QRect(plot.left(), top, plot.width(), plot.bottom() - top + 1);
}

double CSpectrumChart::FrequencyAt(int x) const {
  const QRect plot = PlotRect();
  return m_xFirst + (x - plot.left()) * (m_xLast - m_xFirst) / std::max(plot.width(), 1);
}

void CSpectrumChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect plot = PlotRect();
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * 2 / 3 + 2);
  const auto xToPx = [&](double f) { return plot.left() + (f - m_xFirst) / (m_xLast - m_xFirst) * plot.width(); };

  // Legend at the top.
  int lx = plot.left();
  for (const auto& s : m_spectra) {
    p.setPen(QPen(FromRef(s.colour), 3));
    p.drawLine(lx, 14, lx + 20, 14);
    p.setPen(Qt::black);
    const QString name = QString::fromStdString(s.name);
    p.drawText(lx + 26, 19, name);
    lx += 40 + p.fontMetrics().horizontalAdvance(name);
  }

  for (size_t j = 0; j < m_spectra.size(); ++j) {
    const ChannelSpectrum& s = m_spectra[j];
    const QRect pane = PaneRect(j);
    float top = 0;
    for (const auto& pt : s.points) top = std::max(top, pt.amplitude);
    if (top <= 0) top = 1;
    // As many amplitude steps as the pane has room for, each at least two
    // text lines apart.
    const int room = std::clamp(pane.height() / 32, 1, 4);
    double step = NiceStep(top, room);
    while (std::ceil(top / step) > room + 1) step *= 2;
    const double yMax = std::ceil(top / step) * step;
    const auto yToPx = [&](double a) { return pane.bottom() - a / yMax * pane.height(); };
    p.setPen(QColor(225, 225, 225));
    p.setFont(small);
    for (double a = 0; a <= yMax + step / 2; a += step) {
      const int y = static_cast<int>(std::lround(yToPx(a)));
      p.setPen(QColor(225, 225, 225));
      p.drawLine(pane.left(), y, pane.right(), y);
      p.setPen(Qt::black);
      // The end values stay inside their own pane's height, so the bottom
      // value of one pane and the top value of the next do not meet.
      const bool bottom = a < step / 2, top = a > yMax - step / 2;
      const QRect cell = bottom ? QRect(0, y - 14, kLeft - 6, 14) : top ? QRect(0, y, kLeft - 6, 14) : QRect(0, y - 8, kLeft - 6, 16);
      p.drawText(cell, Qt::AlignRight | (bottom ? Qt::AlignBottom : top ? Qt::AlignTop : Qt::AlignVCenter),
                 QString::number(a, 'g', 4));
    }
    p.setPen(Qt::gray);
    p.setBrush(Qt::NoBrush);
    p.drawRect(pane);
    p.save();
    p.translate(12, pane.center().y());
    p.rotate(-90);
    p.setPen(Qt::black);
    p.drawText(QRect(-40, -8, 80, 16), Qt::AlignCenter, QString::fromUtf8("幅值"));
    p.restore();

    QPainterPath line;
    for (size_t i = 0; i < s.points.size(); ++i) {
      const QPointF q(xToPx(s.points[i].frequency), yToPx(s.points[i].amplitude));
      if (i == 0) line.moveTo(q);
      else line.lineTo(q);
    }
    p.setPen(QPen(FromRef(s.colour), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    p.setFont(small);
    // Two peaks close together would write one label over the other: a
    // label that meets one already written moves up, or down where the
    // pane has no room above.
    std::vector<QRect> labels;
    const QFontMetrics fm = p.fontMetrics();
    const auto meets = [&labels](const QRect& r) {
      for (const QRect& l : labels)
        if (l.intersects(r)) return true;
      return false;
    };
    for (const auto& pt : s.points) {
      if (!pt.marked) continue;
      const QPointF q(xToPx(pt.frequency), yToPx(pt.amplitude));
      p.setPen(Qt::black);
      p.setBrush(QColor(0, 100, 0));
      p.drawEllipse(q, 4, 4);
      const QString label = QString::asprintf("频率：%.3f", pt.frequency);
      const int w = fm.horizontalAdvance(label);
      const int x = std::min(static_cast<int>(q.x()) + 6, pane.right() - w - 2);
      const int baseline = std::max(static_cast<int>(q.y()) - 4, pane.top() + 12);
      QRect r(x, baseline - fm.ascent(), w, fm.height());
      const QRect first = r;
      while (meets(r) && r.top() - fm.height() >= pane.top()) r.translate(0, -fm.height());
      if (meets(r)) {
        r = first;
        while (meets(r) && r.bottom() + fm.height() <= pane.bottom()) r.translate(0, fm.height());
      }
      labels.push_back(r);
      p.drawText(r.left(), r.top() + fm.ascent(), label);
    }
  }

  // Frequency axis.
  p.setFont(small);
  p.setPen(Qt::black);
  const double step = NiceStep(m_xLast - m_xFirst, 8);
  for (double f = std::ceil(m_xFirst / step) * step; f <= m_xLast + 1e-9; f += step) {
    const int x = static_cast<int>(std::lround(xToPx(f)));
    p.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
    p.drawText(QRect(x - 40, plot.bottom() + 6, 80, 14), Qt::AlignCenter, QString::number(f, 'g', 6));
  }
  p.drawText(QRect(plot.left(), plot.bottom() + 22, plot.width(), 16), Qt::AlignCenter, "Hz");

  // The read-out box.
  QFont big("Arial");
  big.setPixelSize(16);
  p.setFont(big);
  const QRect box(plot.left(), 28, p.fontMetrics().horizontalAdvance(m_readOut) + 16, 24);
  p.setPen(QColor(176, 196, 222));
  p.setBrush(QColor(176, 196, 222));
  p.drawRect(box);
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, m_readOut);
}

void CSpectrumChart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  bool inPane = false;
  for (size_t j = 0; j < std::max<size_t>(m_spectra.size(), 1); ++j) inPane = inPane || PaneRect(j).contains(pos);
  m_readOut = inPane && !m_spectra.empty() ? QString::asprintf("Frequnce: %.3f", FrequencyAt(pos.x())) : "--";
  update();
}

void CSpectrumChart::leaveEvent(QEvent*) {
  m_readOut = "--";
  update();
}
