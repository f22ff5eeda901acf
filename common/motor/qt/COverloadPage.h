#pragma once
#include <vector>

#include "CBaseDialog.h"
#include "IWizardPage.h"

class QLineEdit;
class QRadioButton;

// Step 3 of the motor setup wizard: the overload current compression factor
// (P0823) and the overload protection gain (P0814), from a construction
// preset or entered freely ("自定义").
class COverloadPage : public CBaseDialog, public IWizardPage {
  Q_OBJECT
 public:
  struct Preset {
    int id;
    const char* text;
    int value;  // both factors; 0 for the custom entry
  };
  COverloadPage(int templateId, std::vector<Preset> presets, QWidget* parent);

  bool OnWizardBack() override;
  bool OnWizardNext() override;
  bool OnSetActive(int reason) override;
  void CollectParameters(ParameterValueMap& values) override;
  void ReadFromDrive(const MotorLink& link) override;
  void UpdateControls() override;

  // Applies the checked preset.
  void ApplyPreset();
  QRadioButton* Radio(int id) const;
  QLineEdit* Compression() const { return m_compressionEdit; }
  QLineEdit* Gain() const { return m_gainEdit; }

 private:
  bool Take();

  std::vector<Preset> m_presets;
  std::vector<QRadioButton*> m_radios;
  QLineEdit* m_compressionEdit = nullptr;
  QLineEdit* m_gainEdit = nullptr;
  int m_compression = 100;
  int m_gain = 100;
};

// Linear: flat, U-shaped, barrel or custom.
class CDDLOverloadSettingChildDlg : public COverloadPage {
  Q_OBJECT
 public:
  explicit CDDLOverloadSettingChildDlg(QWidget* parent);
};

// Rotary: inner rotor, outer rotor or custom.
class CDDROverloadSettingChildDlg : public COverloadPage {
  Q_OBJECT
 public:
  explicit CDDROverloadSettingChildDlg(QWidget* parent);
};
