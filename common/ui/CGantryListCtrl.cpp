#include "CGantryListCtrl.h"

#include "IGantryParamOwner.h"

CGantryListCtrl::CGantryListCtrl(QWidget* parent) : CEditableListCtrl({3, 4}, parent) {}

void CGantryListCtrl::Commit(int row, int column, int64_t raw) {
  if (m_owner) m_owner->SetParamValue(row, column, raw);
  viewport()->update();
}
