#pragma once
#include <QDialog>

class QLineEdit;

// Asked before a set of parameters that contains factory-password
// parameters is read or written. OK: the entry matched the factory access
// code; cancel ("跳过"): the caller skips the factory parameters.
class CFactoryPasswordLoginDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 6103;
  static constexpr int kPasswordEdit = 6688;

  explicit CFactoryPasswordLoginDlg(QWidget* parent = nullptr);
  // Asked in its own loop, owned by owner: true when the entry matched.
  static bool Ask(QWidget* owner);
  QLineEdit* PasswordEdit() const { return m_edit; }

 public slots:
  void OnOK();

 private:
  QLineEdit* m_edit = nullptr;
};
