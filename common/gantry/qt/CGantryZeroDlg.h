#pragma once
#include <memory>

#include "CZeroDlg.h"

class GantryLink;

// The homing settings of a gantry's dual photoelectric mode: the homing
// dialog's parameter form with the gantry's four methods, written to the
// master and then, through the pass-through, to the slave. Closing writes
// nothing.
class CGantryZeroDlg : public CZeroDlg {
  Q_OBJECT
 public:
  CGantryZeroDlg(std::shared_ptr<GantryLink> link, const MotionTarget& master, QWidget* parent = nullptr);
  static HomingForm GantryForm();

 public slots:
  void OnWrite() override;

 private:
  std::shared_ptr<GantryLink> m_link;
};
