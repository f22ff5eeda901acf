#pragma once
#include <QString>
#include <string>
#include <vector>

#include "CBaseDialog.h"
#include "CDriveWindow.h"
#include "IWizardPage.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// One entry field of a motor parameter page.
struct MotorParamField {
  enum Kind { kParameter, kLineResistance, kLineInductance, kPhaseBackEmf };
  int id = 0;
  const char* caption = "";
  std::string code;  // the parameter shown (the per-phase one for the line fields)
  Kind kind = kParameter;
};

// Which field a parameter code is checked, written or collected from.
struct MotorFieldUse {
  std::string code;
  int field = 0;
};

struct MotorParamPageConfig {
  int templateId = 0;
  std::vector<MotorParamField> fields;
  std::vector<MotorFieldUse> checks, collect, identifyChecks, identifyWrites;
};

// Step 1 of the motor setup wizard: the nameplate of a direct drive, each
// field with its parameter's range beside it, and the drive's resistance
// and inductance identification. The line resistance and inductance fields
// show twice the per-phase parameters; they are halved when checked,
// written and collected. The identification's start, its watch and its
// result read run on the page's queue.
class CMotorParamPage : public CBaseDialog, public IWizardPage, public CDriveWindow {
  Q_OBJECT
 public:
  static constexpr int kIdentifyId = 6554;
  static constexpr int kIdentifyResult = 0x402;

  CMotorParamPage(MotorParamPageConfig config, QWidget* parent);
  ~CMotorParamPage() override;

  bool OnWizardBack() override { return false; }
  bool OnWizardNext() override;
  bool OnSetActive(int reason) override;
  void CollectParameters(ParameterValueMap& values) override;
  void ReadFromDrive(const MotorLink& link) override;
  void UpdateControls() override;

  void OnIdentify();
  void OnIdentifyResult(bool finished);

  QLineEdit* Field(int id) const;
  QPushButton* IdentifyButton() const { return m_identify; }
  bool Identifying() const { return m_identifying; }

 private:
  void TakeTexts();
  // Every field of uses holds wholly one number; otherwise its message.
  bool NumbersIn(const std::vector<MotorFieldUse>& uses);
  double Value(const MotorFieldUse& use) const;
  void StopMonitor();
  const MotorLink& Link() const;
  void OnBackEmfEdited(int field);

  MotorParamPageConfig m_config;
  std::vector<std::string> m_texts;
  std::vector<QLineEdit*> m_edits;
  std::vector<QLabel*> m_units;
  QRadioButton* m_lineEmf = nullptr;
  QRadioButton* m_phaseEmf = nullptr;
  QPushButton* m_identify = nullptr;
  bool m_identifying = false;  // started, or its watch running
};
