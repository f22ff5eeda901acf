#include "CMotorListCtrl.h"

#include "IMotorParamInterface.h"

CMotorListCtrl::CMotorListCtrl(QWidget* parent) : CEditableListCtrl({3}, parent) {}

void CMotorListCtrl::Commit(int row, int, int64_t raw) {
  if (m_owner) m_owner->SetParamValue(static_cast<unsigned>(row), raw);
  viewport()->update();
}
