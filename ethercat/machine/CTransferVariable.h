#pragma once
#include "CProjectModule.h"
#include "CTemplateList.h"

namespace ecat {

// One slave's share of a transfer run: its station, whether the drive is
// unlocked first, and the project variables to move, in order, each once.
// The variables are not owned.
class CTransferVariable : public CTemplateList<CProjectVariable*, CProjectVariable*> {
 public:
  int m_nStation = -1;
  bool m_bUnlockFirst = false;
};

}  // namespace ecat
