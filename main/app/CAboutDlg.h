#pragma once
#include <QDialog>

// The about box (dialog 100), its texts replaced from the language file.
class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 100;
  explicit CAboutDlg(QWidget* parent = nullptr);
};
