#include "LoginCommon.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "CPrompt.h"
#include "FactorySecrets.h"
#include "TranslateDialog.h"

namespace login {

QLineEdit* MakePasswordEdit(QDialog* dialog) {
  auto* edit = new QLineEdit(dialog);
  edit->setEchoMode(QLineEdit::Password);
  // Nothing typed here may reach the clipboard or an input-method history.
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  SetControlId(edit, 6688);
  return edit;
}

QPushButton* MakeButton(QDialog* dialog, int id, const QString& text, bool isDefault) {
  auto* button = new QPushButton(text, dialog);
  SetControlId(button, id);
  button->setDefault(isDefault);
  button->setAutoDefault(isDefault);
  return button;
}

QHBoxLayout* ButtonRow(QPushButton* first, QPushButton* second) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(first);
  row->addWidget(second);
  return row;
}

bool CheckEntry(QDialog* dialog, QLineEdit* edit, const std::string& secret) {
  const std::string entered = edit->text().toStdString();
  // A secret missing from the settings opens nothing, an empty entry included.
  if (!secret.empty() && factory::SecretEquals(entered, secret)) return true;
  CPrompt::Instance()->Show(dialog, QString::fromUtf8("厂家密码错误！"), QApplication::applicationName(), CPrompt::kOk,
                            CPrompt::kNoIcon);
  return false;
}

}  // namespace login
