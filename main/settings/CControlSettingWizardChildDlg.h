#pragma once
#include "CSettingCard.h"

// Control mode card ("控制模式").
class CControlSettingWizardChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6876;
  explicit CControlSettingWizardChildDlg(QWidget* parent = nullptr);
};
