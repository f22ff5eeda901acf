#include "CFactoryParamLoginDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "EmergencyStopReach.h"
#include "FactorySecrets.h"
#include "LoginCommon.h"

CFactoryParamLoginDlg::CFactoryParamLoginDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("厂家权限切换"));
  auto* label = new QLabel(QString::fromUtf8("厂家密码"), this);
  m_edit = login::MakePasswordEdit(this);
  QPushButton* ok = login::MakeButton(this, 1, QString::fromUtf8("确定"), true);
  QPushButton* cancel = login::MakeButton(this, 2, QString::fromUtf8("取消"), false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(m_edit, 0, 1);
  QHBoxLayout* buttons = login::ButtonRow(ok, cancel);
  grid->addLayout(buttons, 1, 0, 1, 2);

  connect(ok, &QPushButton::clicked, this, &CFactoryParamLoginDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFactoryParamLoginDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_edit->setFocus();
}

void CFactoryParamLoginDlg::OnOK() {
  if (login::CheckEntry(this, m_edit, factory::FactoryPassword())) accept();
}

bool CFactoryParamLoginDlg::Ask(QWidget* owner) {
  CFactoryParamLoginDlg dlg(owner);
  return estopreach::Exec(dlg) == QDialog::Accepted;
}
