#pragma once
#include "GearRatio.h"
#include "InterfaceGearRateCalc.h"
#include "TCard.h"

class QLabel;
class QLineEdit;
class QRadioButton;

// One transmission page of the gear ratio card: the mechanics of a ball
// screw, disc, belt pulley, rack and pinion or roller belt, and the wanted
// resolution, as an increment per pulse or a count per load revolution.
class CTransmissionPage : public TCard, public InterfaceGearRateCalc {
  Q_OBJECT
 public:
  enum { IDC_PITCH = 6368, IDC_N = 6836, IDC_M = 6837, IDC_PER_REV = 6855, IDC_INCREMENT = 6856,
         IDC_BY_INCREMENT = 6853, IDC_BY_COUNT = 6854 };
  CTransmissionPage(gearratio::Transmission kind, QWidget* parent = nullptr);

  bool Calc(uint32_t& count) override;
  // 6855 is enabled exactly when 6856 is not.
  void InputSwitch();
  QLineEdit* Edit(int id) const;
  QRadioButton* Radio(int id) const;
  gearratio::Transmission Kind() const { return m_kind; }
  static unsigned TemplateOf(gearratio::Transmission kind) { return 6824 + static_cast<unsigned>(kind); }

 private:
  gearratio::Transmission m_kind;
};

// The five pages by their own names.
class CBallSettingChildDlg : public CTransmissionPage {
 public:
  explicit CBallSettingChildDlg(QWidget* p = nullptr) : CTransmissionPage(gearratio::Transmission::BallScrew, p) {}
};
class CDiscSettingChildDlg : public CTransmissionPage {
 public:
  explicit CDiscSettingChildDlg(QWidget* p = nullptr) : CTransmissionPage(gearratio::Transmission::Disc, p) {}
};
class CBeltSettingChildDlg : public CTransmissionPage {
 public:
  explicit CBeltSettingChildDlg(QWidget* p = nullptr) : CTransmissionPage(gearratio::Transmission::Belt, p) {}
};
class CGearSettingChildDlg : public CTransmissionPage {
 public:
  explicit CGearSettingChildDlg(QWidget* p = nullptr) : CTransmissionPage(gearratio::Transmission::RackAndPinion, p) {}
};
class CRoolSettingChildDlg : public CTransmissionPage {
 public:
  explicit CRoolSettingChildDlg(QWidget* p = nullptr) : CTransmissionPage(gearratio::Transmission::RollerBelt, p) {}
};
