#include "CControlSettingWizardChildDlg.h"

CControlSettingWizardChildDlg::CControlSettingWizardChildDlg(QWidget* parent) : CSettingCard(parent) {
  m_writeDone = QString::fromUtf8("写入成功");
  AddOption("P0400", 20, 50);
}
