#include "CDlgParamUserLogin.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CPrompt.h"
#include "FactorySecrets.h"
#include "LoginCommon.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CDlgParamUserLogin::CDlgParamUserLogin(std::string user, std::string password, int* loginFlag, QWidget* parent)
    : QDialog(parent), m_expectedUser(std::move(user)), m_expectedPassword(std::move(password)), m_loginFlag(loginFlag) {
  setWindowTitle(U("参数用户登录"));
  m_user = new QLineEdit(this);
  m_user->setMinimumWidth(180);
  m_password = login::MakePasswordEdit(this);
  QPushButton* ok = login::MakeButton(this, 1, U("确定"), true);
  QPushButton* cancel = login::MakeButton(this, 2, U("取消"), false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(U("用户名："), this), 0, 0);
  grid->addWidget(m_user, 0, 1);
  grid->addWidget(new QLabel(U("密码："), this), 1, 0);
  grid->addWidget(m_password, 1, 1);
  QHBoxLayout* buttons = login::ButtonRow(ok, cancel);
  grid->addLayout(buttons, 2, 0, 1, 2);

  connect(ok, &QPushButton::clicked, this, &CDlgParamUserLogin::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgParamUserLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_user->setFocus();
}

void CDlgParamUserLogin::OnOK() {
  // Both entries are compared, whichever differs, so the answer does not
  // tell which one was wrong.
  const bool userMatches = factory::SecretEquals(m_user->text().toStdString(), m_expectedUser);
  const bool passwordMatches = factory::SecretEquals(m_password->text().toStdString(), m_expectedPassword);
  if (!userMatches || !passwordMatches) {
    CPrompt::Instance()->Show(this, U("用户名或密码错误！"), QApplication::applicationName(), CPrompt::kOk,
                              CPrompt::kNoIcon);
    m_password->clear();
    m_password->setFocus();
    return;
  }
  if (m_loginFlag) *m_loginFlag = 1;
  accept();
}
