#pragma once
#include "CModePage.h"
#include "FunctionLinks.h"

class CFilterParamSettingChildDlg;
class CFrequencyOutputSettingChildDlg;
class CGearRateSettingChildDlg;
class CPulseSourceSettingChildDlg;

// The position mode page ("位置模式"): the position loop's block diagram and
// the command source, gear ratio, command filter and pulse output cards.
class CPulseSettingWizardChildDlg : public CModePage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6863;
  explicit CPulseSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);

  CGearRateSettingChildDlg* GearCard() const { return m_gear; }
  CPulseSourceSettingChildDlg* SourceCard() const { return m_source; }
  CFilterParamSettingChildDlg* FilterCard() const { return m_filter; }
  CFrequencyOutputSettingChildDlg* OutputCard() const { return m_output; }

 private:
  CGearRateSettingChildDlg* m_gear = nullptr;
  CPulseSourceSettingChildDlg* m_source = nullptr;
  CFilterParamSettingChildDlg* m_filter = nullptr;
  CFrequencyOutputSettingChildDlg* m_output = nullptr;
};
