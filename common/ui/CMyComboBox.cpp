#include "CMyComboBox.h"

#include <QAbstractItemView>
#include <QFocusEvent>

CMyComboBox::CMyComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::activated, this, [this](int) { emit PostMessage(kEndChoice, 1, 0); });
}

void CMyComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // Opening the drop-down moves the focus into the popup; that is no end.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (view() && view()->isVisible()) return;
  emit PostMessage(kEndChoice, 0, 0);
}
