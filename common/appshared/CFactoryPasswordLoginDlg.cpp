#include "CFactoryPasswordLoginDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "EmergencyStopReach.h"
#include "FactorySecrets.h"
#include "LoginCommon.h"

CFactoryPasswordLoginDlg::CFactoryPasswordLoginDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("厂家密码输入"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  auto* notice = new QLabel(QString::fromUtf8("操作参数中包含厂家密码参数。\n"
                                              "如需操作，请先输入厂家密码后,点击‘确定’按钮;\n"
                                              "点击“跳过”则厂家类参数将被跳过，其他参数将正常进行。"),
                            this);
  auto* label = new QLabel(QString::fromUtf8("厂家密码"), this);
  m_edit = login::MakePasswordEdit(this);
  QPushButton* ok = login::MakeButton(this, 1, QString::fromUtf8("确定"), true);
  QPushButton* skip = login::MakeButton(this, 2, QString::fromUtf8("跳过"), false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0);
  grid->addWidget(notice, 0, 1, 1, 3);
  grid->addWidget(label, 1, 0);
  grid->addWidget(m_edit, 1, 1, 1, 3);
  QHBoxLayout* buttons = login::ButtonRow(ok, skip);
  grid->addLayout(buttons, 2, 0, 1, 4);

  connect(ok, &QPushButton::clicked, this, &CFactoryPasswordLoginDlg::OnOK);
  connect(skip, &QPushButton::clicked, this, &QDialog::reject);
}

void CFactoryPasswordLoginDlg::OnOK() {
  if (login::CheckEntry(this, m_edit, factory::FactoryAccessCode())) accept();
}

bool CFactoryPasswordLoginDlg::Ask(QWidget* owner) {
  CFactoryPasswordLoginDlg dlg(owner);
  return estopreach::Exec(dlg) == QDialog::Accepted;
}
