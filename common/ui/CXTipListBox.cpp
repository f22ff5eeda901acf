#include "CXTipListBox.h"

#include <QCursor>
#include <QMouseEvent>
#include <QStringListModel>
#include <QTimerEvent>

CXTipListBox::CXTipListBox(QWidget* parent) : QListView(parent) {
  setMouseTracking(true);
  m_tip = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  m_tip->setMargin(0);
  m_tip->setContentsMargins(0, -1, 0, -1);
  m_tip->setAutoFillBackground(true);
  QPalette pal = m_tip->palette();
  pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
  pal.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
  m_tip->setPalette(pal);
  m_tip->setFont(font());
}

CXTipListBox::~CXTipListBox() { delete m_tip; }

int CXTipListBox::AddString(const QString& text) {
  if (!m_own) {
    m_own = new QStringListModel(this);
    setModel(m_own);
  }
  int row = m_own->rowCount();
  m_own->insertRows(row, 1);
  m_own->setData(m_own->index(row), text);
  return row;
}

void CXTipListBox::HideTip() {
  m_tip->hide();
  m_timer.stop();
}

void CXTipListBox::TrackAt(const QPoint& pos) {
  if (!viewport()->rect().contains(pos)) {
    HideTip();
    return;
  }
  QModelIndex index = indexAt(pos);
  if (!index.isValid()) return;
  const QString text = index.data(Qt::DisplayRole).toString();
  // An entry spans the whole width of the list.
  QRect item = visualRect(index);
  item.setLeft(0);
  item.setWidth(viewport()->width());
  const int width = fontMetrics().horizontalAdvance(text);
  if (width > item.width() - 3) {
    m_tip->setText(text);
    m_tip->setFont(font());
    m_tip->adjustSize();
    m_tip->move(viewport()->mapToGlobal(item.topLeft()));
    m_tip->show();
    m_tip->raise();
    m_timer.start(kTimerMs, this);
  } else {
    HideTip();
  }
}

void CXTipListBox::mouseMoveEvent(QMouseEvent* event) {
  TrackAt(event->position().toPoint());
  QListView::mouseMoveEvent(event);
}

void CXTipListBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer.timerId()) {
    QListView::timerEvent(event);
    return;
  }
  const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
  if (!viewport()->rect().contains(pos) || !isVisible()) HideTip();
}

void CXTipListBox::hideEvent(QHideEvent* event) {
  QListView::hideEvent(event);
}
