#pragma once
#include <QDialog>

class QLineEdit;

// Asked before the parameter editor switches to the factory access level.
// OK: the entry matched the factory password.
class CFactoryParamLoginDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDialogId = 6104;
  static constexpr int kPasswordEdit = 6688;

  explicit CFactoryParamLoginDlg(QWidget* parent = nullptr);
  // Asked in its own loop, owned by owner: true when the entry matched.
  static bool Ask(QWidget* owner);
  QLineEdit* PasswordEdit() const { return m_edit; }

 public slots:
  void OnOK();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* m_edit = nullptr;
};
