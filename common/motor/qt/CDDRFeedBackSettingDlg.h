#pragma once
#include "CBaseDialog.h"
#include "FeedbackLists.h"
#include "IWizardPage.h"

class QLabel;
class QLineEdit;

// Step 2 for a rotary direct drive: encoder type and resolution (P0100, P0105).
class CDDRFeedBackSettingDlg : public CBaseDialog, public IWizardPage {
  Q_OBJECT
 public:
  explicit CDDRFeedBackSettingDlg(QWidget* parent);

  bool OnWizardBack() override;
  bool OnWizardNext() override;
  bool OnSetActive(int reason) override;
  void CollectParameters(ParameterValueMap& values) override;
  void ReadFromDrive(const MotorLink& link) override;
  void UpdateControls() override;

  FeedbackLists& Lists() { return m_lists; }
  QLineEdit* ResolutionEdit() const { return m_edit; }

 private:
  bool Take();

  FeedbackLists m_lists;
  QLineEdit* m_edit = nullptr;
  QLabel* m_range = nullptr;
  uint32_t m_resolution = 0;
  bool m_readP0100 = false;
  int m_p0100 = 0;
};
