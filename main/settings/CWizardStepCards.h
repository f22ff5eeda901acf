#pragma once
#include "CSettingCard.h"

class QCheckBox;

// The step cards of the commissioning wizard: holding brake, run direction
// and stop. They have no buttons of their own; the wizard's buttons reach
// them.
class CBrakeSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6873;
  explicit CBrakeSettingChildDlg(QWidget* parent = nullptr);
  QCheckBox* BrakeBox() const { return m_box; }
  // P0512 through the check box, then the four fields when it is on.
  void ReadPageFromDevice(PageDone done) override;
  void WritePageToDevice(PageDone done) override;

 private:
  QCheckBox* m_box = nullptr;
};

class CRunDirectionSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6875;
  explicit CRunDirectionSettingChildDlg(QWidget* parent = nullptr) : CSettingCard(parent, false) {
    AddOption("P0401", 20, 20);
  }
};

class CStopSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6874;
  explicit CStopSettingChildDlg(QWidget* parent = nullptr) : CSettingCard(parent, false) {
    AddOption("P0410", 20, 20);
    AddOption("P0411", 220, 20);
    AddOption("P0412", 20, 80);
    AddOption("P0413", 220, 80);
    AddOption("P0414", 20, 140);
    AddOption("P0415", 220, 140);
  }
};
