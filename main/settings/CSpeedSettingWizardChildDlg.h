#pragma once
#include "CCommandModePage.h"

class CSpeedLimitSettingChildDlg;
class CSpeedSlopSettingChildDlg;
class CSpeedSourceSettingChildDlg;

// The speed mode page ("速度模式"): the speed loop's block diagram and the
// command source, ramp and limit cards.
class CSpeedSettingWizardChildDlg : public CCommandModePage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6877;
  explicit CSpeedSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);
  CSpeedSourceSettingChildDlg* SourceCard() const { return m_source; }
  CSpeedSlopSettingChildDlg* RampCard() const { return m_ramp; }
  CSpeedLimitSettingChildDlg* LimitCard() const { return m_limit; }

 private:
  CSpeedSourceSettingChildDlg* m_source = nullptr;
  CSpeedSlopSettingChildDlg* m_ramp = nullptr;
  CSpeedLimitSettingChildDlg* m_limit = nullptr;
};
