#pragma once
#include <QDialog>
#include <string>

class QLineEdit;

// The parameter-user login: a user name and a password, compared with the
// login texts of the settings. OK with both matching sets the login flag
// and closes; a mismatch says so and keeps the dialog open.
class CDlgParamUserLogin : public QDialog {
  Q_OBJECT
 public:
  CDlgParamUserLogin(std::string user, std::string password, int* loginFlag, QWidget* parent = nullptr);
  QLineEdit* UserEdit() const { return m_user; }
  QLineEdit* PasswordEdit() const { return m_password; }

 public slots:
  void OnOK();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string m_expectedUser, m_expectedPassword;
  int* m_loginFlag;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
};
