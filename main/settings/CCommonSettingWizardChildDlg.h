#pragma once
#include "CModePage.h"
#include "FunctionLinks.h"

class CBrakeSettingChildDlg;
class CRunDirectionSettingChildDlg;
class CStopSettingChildDlg;

// The commissioning wizard ("初始化"): six steps in a row of linked boxes.
// Motor parameters, pole identification and the trial run open their
// dialogs; brake, run direction and stop bring their step card to the
// front, which the page's buttons then write, read or reset.
class CCommonSettingWizardChildDlg : public CModePage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6872;
  explicit CCommonSettingWizardChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);
  CBrakeSettingChildDlg* BrakeCard() const { return m_brake; }
  CRunDirectionSettingChildDlg* DirectionCard() const { return m_direction; }
  CStopSettingChildDlg* StopCard() const { return m_stop; }

 private:
  CStopSettingChildDlg* m_stop = nullptr;
  CBrakeSettingChildDlg* m_brake = nullptr;
  CRunDirectionSettingChildDlg* m_direction = nullptr;
};
