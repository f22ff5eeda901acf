// The plot's mouse: cursor grab and drag, the axis-end editor, the zoom
// view with its rubber band, the resonance pick; and the bitmap export.
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BmpWriter.h"
#include "CMyEdit.h"
#include "CVScope.h"
#include "TypedNumber.h"

void CVScope::mousePressEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
  if (event->button() == Qt::RightButton) {
    emit RightButton();
    if (m_cursorMode == 1 || m_cursorMode == 2) emit CursorMoved();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  CalcLayout();
  m_dragged = 0;
  if (m_cursorMode == 1) {
    if (std::abs(x - m_vCursorA) < 5)
      m_dragged = 1;
    else if (std::abs(x - m_vCursorB) < 5)
      m_dragged = 2;
  } else if (m_cursorMode == 2) {
    if (std::abs(y - m_hCursorB) < 5)
      m_dragged = 3;
    else if (std::abs(y - m_hCursorA) < 5)
      m_dragged = 4;
  }
  if (!m_zoomView && m_gridStyle == 0) {
    const int yb = m_plot.top + static_cast<int>(std::trunc(m_plot.Height() / 10.0 + 0.5)) * 10;
    const int xl[4] = {m_plot.left - 80, m_plot.right + 5, m_plot.left - 160, m_plot.right + 85};
    for (int c = 0; c < 4; ++c) {
      if (!m_ch[c].m_visible || m_ch[c].m_count <= 0) continue;
      const QRect topCell(QPoint(xl[c], m_plot.top - 6), QPoint(xl[c] + 74, m_plot.top + 9));
      const QRect bottomCell(QPoint(xl[c], yb - 6), QPoint(xl[c] + 74, yb + 9));
      if (topCell.contains(x, y)) return OpenRangeEditor(c + 1, 0, topCell);
      if (bottomCell.contains(x, y)) return OpenRangeEditor(c + 1, 1, bottomCell);
    }
    OnEditCommit();
  }
  m_pressAt = QPoint(x, y);
  if (m_resonancePick || (m_zoomView && m_dragged == 0)) {
    m_banding = true;
    m_band = QRect(m_pressAt, m_pressAt);
  }
}

void CVScope::mouseReleaseEvent(QMouseEvent* event) {
  m_dragged = 0;
  if (!m_banding || event->button() != Qt::LeftButton) return;
  m_banding = false;
  const QRect band = QRect(m_pressAt, event->position().toPoint()).normalized();
  update();
  if (band.width() < 20 || band.height() < 20) return;
  if (m_resonancePick) {
    PickResonance(band);
    return;
  }
  ZoomToRect(band);
  if (m_cursorMode == 1 || m_cursorMode == 2) emit CursorMoved();
}

void CVScope::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
  if (m_dragged >= 1 && m_dragged <= 4) {
    const bool vertical = m_dragged <= 2;
    int& grabbed = m_dragged == 1 ? m_vCursorA : m_dragged == 2 ? m_vCursorB : m_dragged == 3 ? m_hCursorB : m_hCursorA;
    int& other = m_dragged == 1 ? m_vCursorB : m_dragged == 2 ? m_vCursorA : m_dragged == 3 ? m_hCursorA : m_hCursorB;
    const int lo = vertical ? m_plot.left : m_plot.top, hi = vertical ? m_plot.right : m_plot.bottom;
    int to = std::clamp(vertical ? x : y, lo, hi);
    if (m_cursorLock) {
      const int d = other - grabbed;
      // The pair stops where either cursor would leave the plot.
      to = std::clamp(to, std::max(lo, lo - d), std::min(hi, hi - d));
      other = to + d;
    }
    grabbed = to;
    if (m_cursorMode != 0) emit CursorMoved();
    update();
  }
  if (m_banding) {
    m_band = QRect(m_pressAt, QPoint(x, y)).normalized();
    update();
  }
  if (m_readout) {
    if (x > m_plot.left && x < m_plot.right) {
      m_mouseX = x;
      m_mouseY = y;
    } else {
      m_mouseX = m_mouseY = -1;
    }
    update();
  }
}

void CVScope::OpenRangeEditor(int channel, int end, const QRect& cell) {
  m_editChannel = channel;
  m_editEnd = end;
  const double* r = m_ch[size_t(channel - 1)].m_range;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", end == 0 ? r[1] : r[0]);
  if (!m_pEdit) {
    m_pEdit = new CMyEdit(this);
    m_pEdit->setObjectName("rangeEditor");
    connect(m_pEdit, &CMyEdit::PostMessage, this, [this](unsigned, int, int) { OnEditCommit(); }, Qt::QueuedConnection);
  }
  m_pEdit->setGeometry(cell);
  m_pEdit->setText(buf);
  m_pEdit->show();
  m_pEdit->selectAll();
  m_pEdit->setFocus();
}

int CVScope::OnEditCommit() {
  if (!m_pEdit || m_pEdit->isHidden()) return 0;
  const QString text = m_pEdit->text();
  auto close = [this] {
    m_pEdit->hide();
    m_pEdit->setGeometry(QRect());
  };
  double v = 0;
  if (!typednum::Decimal(text, &v)) {
    close();
    return -1;
  }
  if (m_editChannel < 1 || m_editChannel > 4) return -1;
  CChannel& ch = m_ch[size_t(m_editChannel - 1)];
  if (m_editEnd == 0) {
    if (!(v > ch.m_range[0])) return -1;
    ch.SetRange(ch.m_range[0], v);
  } else {
    if (!(v < ch.m_range[1])) return -1;
    ch.SetRange(v, ch.m_range[1]);
  }
  close();
  update();
  return 0;
}

void CVScope::SetZoomMode(bool on) {
  if (bool(m_zoomView) == on) return;
  m_zoomView = on;
  for (CChannel& c : m_ch) {
    if (c.m_count <= 0) continue;
    if (on) {
      c.m_zoomRange[0] = c.m_range[0];
      c.m_zoomRange[1] = c.m_range[1];
      if (c.m_zoomRange[1] >= 0) AlignRangeToZero(c.m_zoomRange);
    } else {
      c.m_zoomRange[0] = c.m_zoomRange[1] = 0;
    }
  }
  if (on) {
    m_zoomFirst = m_first;
    m_zoomLast = m_last;
  } else {
    m_zoomFirst = m_zoomLast = 0;
    update();
  }
}

void CVScope::ZoomToRect(QRect band) {
  CalcLayout();
  if (m_plot.Width() <= 0 || m_plot.Height() <= 0) return;
  const double f = m_zoomFirst, l = m_zoomLast;
  const double f2 = f + (l - f) / m_plot.Width() * (band.left() - m_plot.left);
  const double l2 = f + (l - f) / m_plot.Width() * (band.right() + 1 - m_plot.left);
  if (l2 - f2 < 0.00002) return;
  m_zoomFirst = f2;
  m_zoomLast = l2;
  const int rt = band.top(), rb = band.bottom() + 1;
  for (CChannel& c : m_ch) {
    if (c.m_count <= 0) continue;
    const double m = c.m_zoomRange[0], M = c.m_zoomRange[1];
    c.m_zoomRange[0] = m + (M - m) / m_plot.Height() * (m_plot.bottom - rb);
    c.m_zoomRange[1] = m + (M - m) / m_plot.Height() * (m_plot.bottom - rt);
    if (c.m_zoomRange[1] >= 0) AlignRangeToZero(c.m_zoomRange);
  }
  AlignZoomGrids();
  update();
}

// Shifts the zoom ranges so that the first normal grid line of every
// channel lies at the same height as the reference channel's.
void CVScope::AlignZoomGrids() {
  int ref = -1;
  double refOffset = 0, refSpan = 1;
  for (int k = 0; k < 4; ++k) {
    CChannel& c = m_ch[size_t(k)];
    if (!c.m_visible || c.m_count <= 0) continue;
    const double p = (c.m_range[1] - c.m_range[0]) / 10;
    if (p == 0) continue;
    const double zm = c.m_zoomRange[0], zM = c.m_zoomRange[1];
    double g = std::ceil(zm / p) * p;
    if (zm + p - g < 0.000001) g -= p;
    const double offset = g - zm, span = zM - zm;
    if (ref < 0) {
      ref = k;
      refOffset = offset;
      refSpan = span == 0 ? 1 : span;
      continue;
    }
    const double d = offset - span * refOffset / refSpan;
    c.m_zoomRange[0] += d;
    c.m_zoomRange[1] += d;
    if (c.m_zoomRange[1] >= 0) AlignRangeToZero(c.m_zoomRange);
  }
}

void CVScope::PickResonance(QRect band) {
  const int n = GetSampleCount();
  auto index = [&](int x) {
    const int i = m_zoomView ? ZoomXToSampleRaw(x) : XToSample(x);
    return std::clamp(i, 0, std::max(0, n - 1));
  };
  const int s = index(band.left()), e = index(band.right() + 1);
  if (e - s <= 1) return;
  std::vector<std::string> names;
  std::vector<uint32_t> colours;
  std::vector<float> samples;
  for (const CChannel& c : m_ch) {
    if (!c.m_visible || c.m_count <= 0) continue;
    names.push_back(c.m_name);
    colours.push_back(c.m_colour);
    for (int i = s; i < e; ++i) samples.push_back(static_cast<float>(c.m_samples[size_t(i)]));
  }
  if (!names.empty()) emit ResonanceRange(names, colours, samples, m_samplePeriod);
}

QString CVScope::SaveBitmap(const QString& path) {
  const QImage picture = Render();
  // The screen shows exactly what is saved.
  repaint();
  BitmapInfo info;
  if (!BmpWriter::DescribeImage(picture, info)) return "Unable to retrieve colour format, width and height of bitmap";
  return BmpWriter::WriteFile(path, info, picture);
}
