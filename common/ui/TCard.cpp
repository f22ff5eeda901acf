#include "TCard.h"

#include <QKeyEvent>
#include <QResizeEvent>

TCard::TCard(QWidget* parent) : QDialog(parent, Qt::Widget) { setAutoFillBackground(false); }

void TCard::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnSize(0, event->size().width(), event->size().height());
}

void TCard::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}
