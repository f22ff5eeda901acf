#pragma once
#include "CSettingCard.h"

class CSelectorList;

// Torque mode's limits ("限幅"): the torque limit source and its limits on
// the left, the speed limit source and its limits right of the separator.
class CTorqueLimitSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6883;
  enum { IDC_TORQUE_SOURCE = 6880, IDC_SPEED_SOURCE = 6881 };
  explicit CTorqueLimitSettingChildDlg(QWidget* parent = nullptr);

  CSelectorList* List(int id) const;
  bool InputEnabled(int control) const { return m_enabled[static_cast<size_t>(control)]; }
  void TorqueLimitRule();
  void SpeedLimitRule();

  // The two source lists from their registers, then the eight controls.
  void ReadPageFromDevice(PageDone done) override;
  void WritePageToDevice(PageDone done) override;
  void ResetPage() override;

 private:
  void Enable(int control, bool on);
  std::vector<bool> m_enabled;
};
