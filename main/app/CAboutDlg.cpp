#include "CAboutDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "TranslateDialog.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tarnwick"));
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* product = new QLabel(QStringLiteral("Tarnwick 1.0"), this);
  SetControlId(product, 1381);
  auto* notice = new QLabel(QStringLiteral("Copyright (C) 2026"), this);
  SetControlId(notice, 1382);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  SetControlId(ok, 1);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1);
  grid->addWidget(product, 0, 1);
  grid->addWidget(notice, 1, 1);
  grid->addWidget(ok, 0, 2);
  TranslateDialog(this, kDialogId);
}
