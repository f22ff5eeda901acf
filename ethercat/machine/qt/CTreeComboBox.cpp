#include "CTreeComboBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

namespace ecat {

CTreeComboBox::CTreeComboBox(QWidget* parent) : QComboBox(parent), m_pTree(new CComboTreeCtrlExt(this)) {}

CTreeComboBox::~CTreeComboBox() { delete m_pTree; }

void CTreeComboBox::SetShownText(const QString& text) {
  if (count() == 0) addItem(text);
  setCurrentIndex(0);
}

void CTreeComboBox::SetBackColour(const QColor& colour) {
  m_backColour = colour;
  m_bBackColour = 1;
  ApplyColours();
}

void CTreeComboBox::SetTextColour(const QColor& colour) {
  m_textColour = colour;
  m_bTextColour = 1;
  ApplyColours();
}

void CTreeComboBox::ApplyColours() {
  QPalette p = palette();
  if (m_bBackColour) {
    p.setColor(QPalette::Base, m_backColour);
    p.setColor(QPalette::Button, m_backColour);
  }
  if (m_bTextColour) {
    p.setColor(QPalette::Text, m_textColour);
    p.setColor(QPalette::ButtonText, m_textColour);
  }
  setPalette(p);
}

QRect CTreeComboBox::DropRect(const QRect& combo, int screenHeight, int topLevelItems, int itemHeight, int edge,
                              int captionHeight, int dropWidth, int dropHeight) {
  int height = dropHeight;
  if (topLevelItems > 1) {
    const int needed = std::min(topLevelItems * (itemHeight + edge / 2), screenHeight / 2);
    height = std::max(needed, dropHeight);
  }
  int top = combo.bottom() + 1;
  if (screenHeight < captionHeight + combo.bottom() + 1 + height) {
    top = combo.top() - (height + edge);
    ++height;
  }
  return QRect(combo.left(), top, dropWidth, height);
}

void CTreeComboBox::OpenDropDown() {
  const QRect combo(mapToGlobal(QPoint(0, 0)), size());
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const int screenHeight = s ? s->geometry().height() : 768;
  const int itemHeight = m_pTree->topLevelItemCount() > 0
                             ? std::max(m_pTree->visualItemRect(m_pTree->topLevelItem(0)).height(), 16)
                             : 16;
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const QRect r = DropRect(combo, screenHeight, m_pTree->topLevelItemCount(), itemHeight, 2, caption, m_nDropWidth,
                           m_nDropHeight);
  m_bDropped = 1;
  m_pTree->Display(r.x(), r.y(), r.width(), r.height());
  m_pTree->scrollToTop();
  m_pTree->setFocus();
  setCurrentIndex(-1);
}

void CTreeComboBox::OnCloseControl() {
  if (!m_bDropped) return;
  m_pTree->hide();
  m_bDropped = 0;
  if (count() > 0) setCurrentIndex(0);
  setFocus();
  emit closeUp();
}

void CTreeComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QComboBox::mousePressEvent(event);
  if (m_bDropped) OnCloseControl();
  else OpenDropDown();
}

void CTreeComboBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CTreeComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_F4) {
    if (!m_bDropped) OpenDropDown();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void CTreeComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  m_nDropWidth = width();
}

}  // namespace ecat
