#include "CFrequencyOutputSettingChildDlg.h"

// Placed P1315, P0523, P1316; read and written P1316 first.
CFrequencyOutputSettingChildDlg::CFrequencyOutputSettingChildDlg(QWidget* parent) : CSettingCard(parent, false) {
  AddOption("P1315", 20, 20);
  AddOption("P0523", 20, 80);
  AddNumeric("P1316", 220, 20);
  resize(1129, 576);
}
