#pragma once
#include "CEditableListCtrl.h"

class IMotorParamInterface;

// Motor parameter list: committed values go to the motor dialog's rows.
class CMotorListCtrl : public CEditableListCtrl {
  Q_OBJECT
 public:
  explicit CMotorListCtrl(QWidget* parent = nullptr);
  void SetOwner(IMotorParamInterface* owner) { m_owner = owner; }

 protected:
  void Commit(int row, int column, int64_t raw) override;

 private:
  IMotorParamInterface* m_owner = nullptr;
};
