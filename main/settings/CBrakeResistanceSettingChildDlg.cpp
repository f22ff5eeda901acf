#include "CBrakeResistanceSettingChildDlg.h"

CBrakeResistanceSettingChildDlg::CBrakeResistanceSettingChildDlg(QWidget* parent) : CSettingCard(parent) {
  AddOption("P0234", 20, 40);
  AddNumeric("P0235", 20, 100);
  AddNumeric("P0236", 20, 160);
  AddNumeric("P0237", 20, 220);
  AddNumeric("P0238", 220, 100);
  AddNumeric("P0239", 220, 160);
  AddNumeric("P0240", 220, 220);
}
