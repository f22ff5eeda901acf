#include "CCardContainerDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <cstdlib>

#include "PageKeys.h"
#include "ColorRef.h"
#include "TCard.h"

CCardContainerDlg::CCardContainerDlg(QWidget* parent)
    : TStackedDialog(parent), m_wheelLines(QApplication::wheelScrollLines()) {
  resize(DluToPxX(353), DluToPxY(243));
  m_hBar = new QScrollBar(Qt::Horizontal, this);
  m_vBar = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {m_hBar, m_vBar}) {
    bar->setRange(0, 100);
    bar->setPageStep(10);
  }
  connect(m_hBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
    int q = m_hBar->sliderPosition();
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: Scroll(false, kLineUp, 0); break;
      case QAbstractSlider::SliderSingleStepAdd: Scroll(false, kLineDown, 0); break;
      case QAbstractSlider::SliderPageStepSub: Scroll(false, kPageUp, 0); break;
      case QAbstractSlider::SliderPageStepAdd: Scroll(false, kPageDown, 0); break;
      case QAbstractSlider::SliderToMinimum: Scroll(false, kTop, 0); break;
      case QAbstractSlider::SliderToMaximum: Scroll(false, kBottom, 0); break;
      case QAbstractSlider::SliderMove: Scroll(false, kThumbTrack, q); break;
      default: break;
    }
    m_hBar->setSliderPosition(m_h.pos);
  });
  connect(m_vBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
    int q = m_vBar->sliderPosition();
    switch (action) {
      case QAbstractSlider::SliderSingleStepSub: Scroll(true, kLineUp, 0); break;
      case QAbstractSlider::SliderSingleStepAdd: Scroll(true, kLineDown, 0); break;
      case QAbstractSlider::SliderPageStepSub: Scroll(true, kPageUp, 0); break;
      case QAbstractSlider::SliderPageStepAdd: Scroll(true, kPageDown, 0); break;
      case QAbstractSlider::SliderMove: Scroll(true, kThumbTrack, q); break;
      default: break;
    }
    m_vBar->setSliderPosition(m_v.pos);
  });
  PlaceBars();
}

CCardContainerDlg::ScrollStep CCardContainerDlg::ComputeScroll(bool vertical, int request, const ScrollState& s,
                                                               int thumb) {
  ScrollStep r;
  const int p = s.pos;
  if (!vertical) {
    switch (request) {
      case kLineUp: r = {p - 1 >= s.min, p - 1, 10}; break;
      case kLineDown: r = {p + 1 <= s.max, p + 1, -10}; break;
      case kPageUp: r = {p - 5 >= s.min, p - 5, 50}; break;
      case kPageDown: r = {p + 5 <= s.max, p + 5, -50}; break;
      case kThumbTrack: r = {true, thumb, (p - thumb) * 10}; break;
      case kTop: r = {true, s.min, (p - s.min) * 10}; break;
      case kBottom: r = {true, s.max, (p - s.max) * 10}; break;
      default: break;
    }
  } else {
    switch (request) {
      case kLineUp: r = {p - 1 >= s.min, p - 1, 3}; break;
      case kLineDown: r = {p + 1 + s.page <= s.max, p + 1, -3}; break;
      case kPageUp: r = {p - 5 > s.min, p - 5, 15}; break;
      case kPageDown: r = {p + 5 + s.page < s.max, p + 5, -15}; break;
      case kThumbTrack: r = {true, thumb, (p - thumb) * 3}; break;
      default: break;
    }
  }
  if (!r.moves) r = ScrollStep{false, p, 0};
  return r;
}

std::pair<int, int> CCardContainerDlg::WheelRequests(int delta, int wheelLines) {
  if (wheelLines == kWheelPageScroll) return {1, delta < 0 ? kPageDown : kPageUp};
  int count = std::abs(delta) * wheelLines / 120;
  return {count, delta < 0 ? kLineDown : kLineUp};
}

void CCardContainerDlg::Scroll(bool vertical, int request, int thumb) {
  ScrollState& s = vertical ? m_v : m_h;
  ScrollStep step = ComputeScroll(vertical, request, s, thumb);
  if (!step.moves) return;
  s.pos = step.newPos;
  if (vertical) ScrollContent(0, step.pixels);
  else ScrollContent(step.pixels, 0);
  SyncBars();
}

void CCardContainerDlg::OnHScroll(int request, int thumb) { Scroll(false, request, thumb); }
void CCardContainerDlg::OnVScroll(int request, int thumb) { Scroll(true, request, thumb); }

void CCardContainerDlg::OnMouseWheel(int delta) {
  auto [count, request] = WheelRequests(delta, m_wheelLines);
  for (int i = 0; i < count; ++i) OnVScroll(request);
}

void CCardContainerDlg::ScrollContent(int dx, int dy) {
  m_offset += QPoint(dx, dy);
  for (TStackedPage* r : Pages()) r->page->move(r->page->pos() + QPoint(dx, dy));
  update();
}

void CCardContainerDlg::SyncBars() {
  const QSignalBlocker bh(m_hBar), bv(m_vBar);
  m_hBar->setValue(m_h.pos);
  m_vBar->setValue(m_v.pos);
}

void CCardContainerDlg::PlaceBars() {
  int ext = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  m_vBar->setGeometry(width() - ext, 0, ext, height() - ext);
  m_hBar->setGeometry(0, height() - ext, width() - ext, ext);
  m_vBar->raise();
  m_hBar->raise();
}

void CCardContainerDlg::ForwardSizeToActivePage(int, int, int) {
  TStackedPage* active = ActivePage();
  if (!active) return;
  if (auto* card = qobject_cast<TCard*>(active->page)) {
    QPointer<TCard> guard(card);
    QMetaObject::invokeMethod(
        card, [guard] {
          if (guard) guard->OnSize(0, 0, 0);
        },
        Qt::QueuedConnection);
  }
}

void CCardContainerDlg::resizeEvent(QResizeEvent* event) {
  ForwardSizeToActivePage(0, width(), height());
  TStackedDialog::resizeEvent(event);
  PlaceBars();
}

void CCardContainerDlg::keyPressEvent(QKeyEvent* event) {
  if (!SwallowPageKey(event)) TStackedDialog::keyPressEvent(event);
}

void CCardContainerDlg::wheelEvent(QWheelEvent* event) {
  OnMouseWheel(event->angleDelta().y());
  event->accept();
}

void CCardContainerDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), m_background);
}
