#include "CXTipComboBox.h"

#include <QCursor>
#include <QMouseEvent>
#include <QTimerEvent>

#include "CXTipListBox.h"

CXTipComboBox::CXTipComboBox(QWidget* parent) : QComboBox(parent) {
  setMouseTracking(true);
  m_list = new CXTipListBox;
  setView(m_list);
  m_tip = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  m_tip->setAutoFillBackground(true);
  m_tip->setContentsMargins(0, -1, 0, -1);
  m_tip->setFont(font());
}

CXTipComboBox::~CXTipComboBox() { delete m_tip; }

QRect CXTipComboBox::TestArea() const {
  QRect r = rect();
  r.setRight(r.right() - (kThumbWidth + 2));
  return r;
}

void CXTipComboBox::HideTip() {
  m_tip->hide();
  m_timer.stop();
}

void CXTipComboBox::TrackAt(const QPoint& pos) {
  const QRect area = TestArea();
  if (!area.contains(pos)) {
    HideTip();
    return;
  }
  const QString text = currentText();
  if (fontMetrics().horizontalAdvance(text) > area.width() - 6) {
    QPalette pal = m_tip->palette();
    if (hasFocus()) {
      pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
      pal.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    } else {
      pal.setColor(QPalette::Window, palette().color(QPalette::Base));
      pal.setColor(QPalette::WindowText, palette().color(QPalette::Text));
    }
    m_tip->setPalette(pal);
    m_tip->setText(text);
    m_tip->setFont(font());
    m_tip->adjustSize();
    m_tip->move(mapToGlobal(area.topLeft()) + QPoint(1, 3));
    m_tip->show();
    m_tip->raise();
    m_timer.start(kTimerMs, this);
  } else {
    HideTip();
  }
}

void CXTipComboBox::mouseMoveEvent(QMouseEvent* event) {
  TrackAt(event->position().toPoint());
  QComboBox::mouseMoveEvent(event);
}

void CXTipComboBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) {
    QComboBox::timerEvent(event);
    return;
  }
  if (!TestArea().contains(mapFromGlobal(QCursor::pos()))) HideTip();
}

void CXTipComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (m_list && m_list->Tip()) m_list->Tip()->hide();
}
