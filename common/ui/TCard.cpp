#include "TCard.h"
#include "PageKeys.h"

#include <QKeyEvent>
#include <QResizeEvent>

TCard::TCard(QWidget* parent) : QDialog(parent, Qt::Widget) { setAutoFillBackground(false); }

void TCard::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnSize(0, event->size().width(), event->size().height());
}

void TCard::keyPressEvent(QKeyEvent* event) {
  if (!SwallowPageKey(event)) QDialog::keyPressEvent(event);
}
