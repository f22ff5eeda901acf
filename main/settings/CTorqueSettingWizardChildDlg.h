#pragma once
#include "CCommandModePage.h"

class CTorqueFilterSettingChildDlg;
class CTorqueLimitSettingChildDlg;
class CTorqueSourceSettingChildDlg;

// The torque mode page ("转矩模式"): the torque path's block diagram and the
// command source, command filter and limit cards.
class CTorqueSettingWizardChildDlg : public CCommandModePage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6886;
  explicit CTorqueSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);
  CTorqueSourceSettingChildDlg* SourceCard() const { return m_source; }
  CTorqueFilterSettingChildDlg* FilterCard() const { return m_filter; }
  CTorqueLimitSettingChildDlg* LimitCard() const { return m_limit; }

 private:
  CTorqueSourceSettingChildDlg* m_source = nullptr;
  CTorqueFilterSettingChildDlg* m_filter = nullptr;
  CTorqueLimitSettingChildDlg* m_limit = nullptr;
};
