#include "CQornEdit.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

CQornControls::CQornControls() {
  m_font = QFont(QStringLiteral("宋体"));
  m_font.setPixelSize(14);
  m_font.setWeight(QFont::Thin);
}

const QBrush& CQornControls::CreateBkBrush() {
  m_bkBrush = QBrush(m_bkColor[static_cast<size_t>(m_nState)]);
  return m_bkBrush;
}

CQornEdit::CQornEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(2, 0, 2, 0);
  setFont(m_controls.m_font);
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this));
  // Every change of the text repaints the whole field at once.
  connect(this, &QLineEdit::textChanged, this, [this] { repaint(); });
}

QColor CQornEdit::CurrentBackground() const { return m_controls.m_bkColor[static_cast<size_t>(m_controls.m_nState)]; }
QColor CQornEdit::CurrentText() const { return m_controls.m_textColor[static_cast<size_t>(m_controls.m_nState)]; }
QColor CQornEdit::CurrentFrame() const { return m_controls.m_frameColor[static_cast<size_t>(m_controls.m_nState)]; }

void CQornEdit::OnCtlColor() {
  if (!isEnabled()) m_controls.m_nState = CQornControls::kDisabled;
  const QBrush& brush = m_controls.CreateBkBrush();
  QPalette pal = palette();
  if (pal.color(QPalette::Active, QPalette::Base) == brush.color() &&
      pal.color(QPalette::Disabled, QPalette::Text) == CurrentText() &&
      pal.color(QPalette::Active, QPalette::Text) == CurrentText())
    return;  // a palette change would ask for another paint
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    pal.setBrush(g, QPalette::Base, brush);
    pal.setBrush(g, QPalette::Window, brush);
    pal.setColor(g, QPalette::Text, CurrentText());
  }
  setPalette(pal);
}

void CQornEdit::paintEvent(QPaintEvent* event) {
  if (!isEnabled()) m_controls.m_nState = CQornControls::kDisabled;
  else if (m_controls.m_nState == CQornControls::kDisabled) m_controls.m_nState = CQornControls::kNormal;
  OnCtlColor();
  {
    QPainter p(this);
    p.fillRect(rect(), m_controls.m_bkBrush);
  }
  QLineEdit::paintEvent(event);
  QPainter p(this);
  p.setPen(CurrentFrame());
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CQornEdit::Redraw() { update(); }

void CQornEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  m_controls.m_nState = CQornControls::kFocused;
  Redraw();
}

void CQornEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  m_controls.m_nState = CQornControls::kNormal;
  Redraw();
}

void CQornEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  m_controls.m_nState = CQornControls::kPressed;
  Redraw();
}

void CQornEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) Redraw();
}
