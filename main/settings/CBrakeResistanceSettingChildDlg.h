#pragma once
#include "CSettingCard.h"

// Braking resistor card ("制动电阻").
class CBrakeResistanceSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6895;
  explicit CBrakeResistanceSettingChildDlg(QWidget* parent = nullptr);
};
