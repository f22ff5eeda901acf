#pragma once
#include "CSettingCard.h"
#include "FunctionLinks.h"

class QComboBox;

// Position mode's command source ("指令来源设置"): the pulse command's form
// and direction and P0774, or the preset position task; the source itself
// is register 0x1300.
class CPulseSourceSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6823;
  static constexpr uint16_t kSourceRegister = 0x1300;
  enum { IDC_SOURCE = 6883, IDC_PRESET = 6884 };
  explicit CPulseSourceSettingChildDlg(const FunctionLinks& links, QWidget* parent = nullptr);

  QComboBox* Source() const { return m_source; }
  QPushButton* PresetButton() const { return m_preset; }
  // Position 0 enables the three inputs, position 1 the preset button.
  void ApplySelector();

  // The source register first, then P1313, P1314, P0774.
  void ReadPageFromDevice(PageDone done) override;
  void WritePageToDevice(PageDone done) override;
  void ResetPage() override;

 private:
  FunctionLinks m_links;
  QComboBox* m_source = nullptr;
  QPushButton* m_preset = nullptr;
};
