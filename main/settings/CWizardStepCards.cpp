#include "CWizardStepCards.h"

#include <QCheckBox>

#include "CBaseVariableControl.h"
#include "CControlServices.h"

CBrakeSettingChildDlg::CBrakeSettingChildDlg(QWidget* parent) : CSettingCard(parent, false) {
  AddNumeric("P0513", 20, 40);
  AddNumeric("P0514", 220, 40);
  AddNumeric("P0515", 420, 40);
  AddNumeric("P0516", 620, 40);
  m_box = new QCheckBox(QString::fromUtf8("开启抱闸"), this);
  m_box->setObjectName("6270");
  m_box->setGeometry(20, 10, 160, 24);
  m_box->setChecked(true);
  connect(m_box, &QCheckBox::clicked, this, [this](bool on) {
    for (CBaseVariableControl* c : Controls()) c->setVisible(on);
  });
}

bool CBrakeSettingChildDlg::ReadPageFromDevice(QString* error) {
  double v = 0;
  if (!CControlServices::Instance().ReadParamValue("P0512", v, 10)) {
    if (error) *error = FailureText("P0512", false);
    return false;
  }
  m_box->setChecked(v == 1);
  if (v != 1) return true;
  return CSettingCard::ReadPageFromDevice(error);
}

bool CBrakeSettingChildDlg::WritePageToDevice(QString* error) {
  const bool on = m_box->isChecked();
  if (!CControlServices::Instance().WriteParamValue("P0512", on ? 1 : 0)) {
    if (error) *error = FailureText("P0512", true);
    return false;
  }
  if (!on) return true;
  return CSettingCard::WritePageToDevice(error);
}
