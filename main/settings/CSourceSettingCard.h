#pragma once
#include <array>
#include <map>

#include "CSettingCard.h"
#include "FunctionLinks.h"

class CSelectorList;
class QGroupBox;

// The command source card of the speed and torque mode pages: the source
// mode and the sources A and B chosen from lists bound to their registers,
// the digital setpoint, the communication setpoint and the analog gain as
// parameter controls, enabled by what the lists choose.
class CSourceSettingCard : public CSettingCard {
  Q_OBJECT
 public:
  enum { IDC_MODE = 6880, IDC_SOURCE_A = 6351, IDC_SOURCE_B = 6352, IDC_PRESET = 6881, IDC_AI = 6882 };
  struct Form {
    std::array<const char*, 3> lists;    // mode, A, B parameter codes
    uint16_t firstRegister;              // register of the mode list; A and B follow
    std::array<const char*, 3> numbers;  // digital setpoint, communication setpoint, analog gain
    bool presetButton;                   // the speed card's "预设速度设置>>"
    // What a source value enables: 0 the digital setpoint, presetValue the
    // preset button, aiFirst..aiLast the AI button and the analog gain.
    int presetValue, aiFirst, aiLast;
    int resetB;  // value of list B after a reset
  };

  CSourceSettingCard(const Form& form, const FunctionLinks& links, QWidget* parent);

  CSelectorList* List(int id) const;
  QPushButton* LinkButton(int id) const;
  bool InputEnabled(int control) const { return m_enabled.at(control); }

  void SourceModeRule();
  void SourceRule();

  // The three lists from their registers, then the three controls.
  void ReadPageFromDevice(PageDone done) override;
  // The mode list, A and B when enabled, then the enabled controls.
  void WritePageToDevice(PageDone done) override;
  void ResetPage() override;

 private:
  void EnableInput(int control, bool on);
  Form m_form;
  FunctionLinks m_links;
  std::map<int, bool> m_enabled;  // control index -> input enabled
};

class CSpeedSourceSettingChildDlg : public CSourceSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6880;
  explicit CSpeedSourceSettingChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);
};

class CTorqueSourceSettingChildDlg : public CSourceSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6885;
  explicit CTorqueSourceSettingChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);
};
