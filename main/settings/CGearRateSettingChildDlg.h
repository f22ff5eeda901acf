#pragma once
#include <cstdint>

#include "CSettingCard.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TStackedDialog;

// The electronic gear ratio P1303 / P1305 ("齿轮比设置"): typed by hand, or
// derived as the encoder resolution P0105 over the command count that one
// of five transmission pages computes from the mechanics. A page read or
// write runs on the card's queue like every setting card's.
class CGearRateSettingChildDlg : public CSettingCard {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 6197;
  enum {
    IDC_MANUAL = 6850, IDC_DERIVED = 6851, IDC_NUMERATOR = 6836, IDC_DENOMINATOR = 6837, IDC_RATIO = 6732,
    IDC_TYPE = 6852, IDC_CALCULATE = 6782, IDC_RESOLUTION = 6839, IDC_COUNT = 6840, IDC_DERIVED_RATIO = 6841,
  };
  explicit CGearRateSettingChildDlg(QWidget* parent = nullptr);

  // P1303, P1305 and P0105; shown only when all three are read.
  void ReadPageFromDevice(PageDone done) override;
  // The manual pair, or the derived one, to P1303 and P1305.
  void WritePageToDevice(PageDone done) override;
  void ResetPage() override;

  void ModeSwitch();
  void RatioUpdate();
  void PageSwitch();
  void Calculate();

  QLineEdit* Edit(int id) const;
  QRadioButton* Radio(int id) const;
  QComboBox* Type() const { return m_type; }
  TStackedDialog* Pages() const { return m_pages; }
  uint32_t Numerator() const { return m_numerator; }
  uint32_t Denominator() const { return m_denominator; }
  uint32_t Resolution() const { return m_resolution; }
  uint32_t Count() const { return m_count; }

 private:
  // The unsigned fields from the edits; false with the focus in the field
  // when one is not a whole number of 32 bits, after its message unless
  // message is given to hold it.
  bool TakeControls(QString* message = nullptr);
  void ShowMembers();

  TStackedDialog* m_pages = nullptr;
  QComboBox* m_type = nullptr;
  uint32_t m_numerator = 1048576, m_denominator = 10000, m_resolution = 1048576, m_count = 10000;
  double m_ratio = 0, m_derivedRatio = 0;
};
