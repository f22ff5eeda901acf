#pragma once
#include "CSettingCard.h"

// The plain rows of the speed and torque mode pages: the speed ramps, the
// speed limits and the torque command filter.
class CSpeedSlopSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6878;
  explicit CSpeedSlopSettingChildDlg(QWidget* parent = nullptr) : CSettingCard(parent, false) {
    AddNumeric("P1408", 20, 20);
    AddNumeric("P1409", 220, 20);
  }
};

class CSpeedLimitSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6879;
  explicit CSpeedLimitSettingChildDlg(QWidget* parent = nullptr) : CSettingCard(parent, false) {
    AddNumeric("P1403", 20, 20);
    AddNumeric("P1404", 220, 20);
    AddNumeric("P1405", 420, 20);
  }
};

class CTorqueFilterSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6884;
  explicit CTorqueFilterSettingChildDlg(QWidget* parent = nullptr) : CSettingCard(parent, false) {
    AddNumeric("P0702", 20, 20);
    AddNumeric("P0703", 220, 20);
  }
};
