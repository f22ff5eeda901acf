#pragma once
#include <QString>

class QWidget;

// The one place through which controls and dialogs show message boxes.
// The default shows a QMessageBox; tests install a scripted one.
class CPrompt {
 public:
  enum Buttons { kOk = 0, kOkCancel = 1, kYesNo = 4 };
  enum Icon { kNoIcon = 0, kError = 0x10, kQuestion = 0x20, kWarning = 0x30, kInformation = 0x40 };
  enum Answer { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

  virtual ~CPrompt() = default;
  // Shows text with caption; returns the button the user chose.
  virtual int Show(QWidget* owner, const QString& text, const QString& caption, int buttons, int icon);

  // The service in use (the QMessageBox one unless another was installed).
  static CPrompt* Instance();
  // Installs a service (not owned); null restores the default.
  static void SetInstance(CPrompt* prompt);
  // Routes the data services' message boxes through this service. Given
  // on a worker thread, a note is shown on the windows' thread without
  // waiting and a question is not shown and answered No: the windows ask
  // their questions on their own thread.
  static void RouteDataPrompts();
};
