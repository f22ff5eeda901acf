#include "CTipEdit.h"

CTipEdit::CTipEdit(QWidget* parent) : QLineEdit(parent), m_normal(palette()) {
  connect(this, &QLineEdit::textChanged, this, [this] { UpdateColors(); });
}

void CTipEdit::SetTipText(const QString& hint) {
  m_hint = hint;
  UpdateColors();
}

void CTipEdit::focusInEvent(QFocusEvent* event) {
  if (text() == m_hint) setText(QString());
  QLineEdit::focusInEvent(event);
}

void CTipEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (text().isEmpty()) setText(m_hint);
}

void CTipEdit::UpdateColors() {
  if (ShowsHint()) {
    QPalette pal = m_normal;
    pal.setColor(QPalette::Text, QColor(192, 192, 192));
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
  } else {
    setPalette(m_normal);
  }
}
