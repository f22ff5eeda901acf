#pragma once
#include <QWidget>

#include "MachineOperations.h"

class QKeyEvent;

namespace ecat {

// Enter and Escape, which close no window or page of the whole-machine
// tools.
bool IsDialogKey(const QKeyEvent* event);

// A page of the whole-machine window: its transfers run through m_run (by
// default with the progress and failure windows; tests may run them
// headless), and Enter and Escape do nothing on it.
class CMachinePage : public QWidget {
  Q_OBJECT
 public:
  explicit CMachinePage(QWidget* parent = nullptr);

  TransferRunner m_run;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ecat
