#pragma once
#include "CBaseDialog.h"
#include "FeedbackLists.h"
#include "IWizardPage.h"
#include "MotorWindowContext.h"

class CFeedbackChildDlg;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Step 2 for a linear direct drive: the scale (optical or magnetic, pitch)
// and, by program, either the P0100 feedback lists with the scale
// resolution and the temperature sensor, or the encoder kind with Hall and
// PTC flags (P0121) and the encoder panel.
class CDDLFeedBackSettingDlg : public CBaseDialog, public IWizardPage {
  Q_OBJECT
 public:
  CDDLFeedBackSettingDlg(MotorWizardForm form, QWidget* parent);

  bool OnWizardBack() override;
  bool OnWizardNext() override;
  bool OnSetActive(int reason) override;
  void CollectParameters(ParameterValueMap& values) override;
  void ReadFromDrive(const MotorLink& link) override;
  void UpdateControls() override;

  FeedbackLists& Lists() { return m_lists; }
  QComboBox* Kind() const { return m_kind; }
  QComboBox* Sensor() const { return m_sensor; }
  QRadioButton* Magnetic() const { return m_magnetic; }
  QLineEdit* Pitch() const { return m_pitch; }
  QCheckBox* Hall() const { return m_hall; }
  CFeedbackChildDlg* Panel() const { return m_panel; }

 private:
  bool Quillfen() const { return m_form == MotorWizardForm::kQuillfen; }
  bool Take();
  bool Check(const std::string& code, double value);
  void SyncPitch();
  void ShowPanel();
  uint32_t Word() const;

  MotorWizardForm m_form;
  // Tarnwick.
  FeedbackLists m_lists;
  QLineEdit* m_scale = nullptr;
  QLabel* m_scaleRange = nullptr;
  QComboBox* m_sensor = nullptr;
  QLabel* m_sensorLabel = nullptr;
  // Quillfen.
  QComboBox* m_kind = nullptr;
  QCheckBox* m_hall = nullptr;
  QCheckBox* m_ptc = nullptr;
  QLabel* m_lineNote = nullptr;
  QWidget* m_panelFrame = nullptr;
  CFeedbackChildDlg* m_panel = nullptr;
  // Both.
  QRadioButton* m_optical = nullptr;
  QRadioButton* m_magnetic = nullptr;
  QLineEdit* m_pitch = nullptr;
  QLabel* m_pitchRange = nullptr;

  // Values read from the drive (ReadFromDrive) and entered.
  struct Read {
    bool p0100 = false, p0030 = false, p0005 = false, p0125 = false, p0124 = false, p0121 = false, p0123 = false;
    double v0100 = 0, v0030 = 0, v0005 = 0, v0125 = 0, v0124 = 0, v0121 = 0, v0123 = 0;
  } m_read;
  double m_scaleResolution = 0;
  double m_pitchValue = 0;
  uint32_t m_driveWord = 0;  // P0121 as the drive holds it
};
