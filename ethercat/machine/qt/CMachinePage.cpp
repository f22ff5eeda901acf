#include "CMachinePage.h"

#include <QKeyEvent>

#include "MachineWindowRunner.h"

namespace ecat {

bool IsDialogKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
}

CMachinePage::CMachinePage(QWidget* parent) : QWidget(parent), m_run(WindowRunner(this)) {}

void CMachinePage::keyPressEvent(QKeyEvent* event) {
  if (IsDialogKey(event)) return;
  QWidget::keyPressEvent(event);
}

}  // namespace ecat
