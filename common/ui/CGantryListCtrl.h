#pragma once
#include "CEditableListCtrl.h"

class IGantryParamOwner;

// Gantry tuning list: master (column 3) and slave (column 4) values go to
// the owning page.
class CGantryListCtrl : public CEditableListCtrl {
  Q_OBJECT
 public:
  explicit CGantryListCtrl(QWidget* parent = nullptr);
  void SetOwner(IGantryParamOwner* owner) { m_owner = owner; }

 protected:
  void Commit(int row, int column, int64_t raw) override;

 private:
  IGantryParamOwner* m_owner = nullptr;
};
