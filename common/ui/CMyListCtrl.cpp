#include "CMyListCtrl.h"

#include "CControlServices.h"

CMyListCtrl::CMyListCtrl(QWidget* parent) : CEditableListCtrl({3}, parent) {}

void CMyListCtrl::Commit(int, int, int64_t raw) {
  // A record added for an unknown code has no code of its own: use the row's.
  const std::string& code = EditedRecord().NUM.empty() ? EditedCode() : EditedRecord().NUM;
  CControlServices::Instance().UpdateParameter(code, [raw](CDBPARAMETER& rec) {
    rec.Selected = 1;
    rec.ValueValid = 1;
    rec.CurValue = raw;
  });
  viewport()->update();
}
