#pragma once
#include "CEditableListCtrl.h"

// Parameter list whose committed values go to the catalogue's records
// (ticked, valid, with the new current value).
class CMyListCtrl : public CEditableListCtrl {
  Q_OBJECT
 public:
  explicit CMyListCtrl(QWidget* parent = nullptr);

 protected:
  void Commit(int row, int column, int64_t raw) override;
  bool IsGeneralList() const override { return true; }
};
