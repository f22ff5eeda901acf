#include "CMyEdit.h"

#include <QKeyEvent>

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent) {}

void CMyEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  emit PostMessage(kEndEdit, 0, 0);
}

void CMyEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit PostMessage(kEndEdit, 0, 0);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}
