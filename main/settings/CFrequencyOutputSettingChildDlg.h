#pragma once
#include "CSettingCard.h"

// Position mode's pulse output ("分频输出设置"): direction, pulses per
// revolution and source of the encoder's divided output.
class CFrequencyOutputSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6866;
  explicit CFrequencyOutputSettingChildDlg(QWidget* parent = nullptr);
  void ReadPageFromDevice(PageDone done) override { ReadControls({2, 0, 1}, std::move(done)); }
  void WritePageToDevice(PageDone done) override { WriteControls({2, 0, 1}, std::move(done)); }
};
