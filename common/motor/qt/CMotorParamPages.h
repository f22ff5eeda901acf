#pragma once
#include "CMotorParamPage.h"
#include "MotorWindowContext.h"

// The linear direct drive's motor parameter page, in the form of each program.
class CDDLMotorParamSettingDlg : public CMotorParamPage {
  Q_OBJECT
 public:
  CDDLMotorParamSettingDlg(MotorWizardForm form, QWidget* parent);
  static MotorParamPageConfig Config(MotorWizardForm form);
};

// The rotary direct drive's motor parameter page (with the back-EMF aid).
class CDDRMotorParamSettingDlg : public CMotorParamPage {
  Q_OBJECT
 public:
  explicit CDDRMotorParamSettingDlg(QWidget* parent);
  static MotorParamPageConfig Config();
};
