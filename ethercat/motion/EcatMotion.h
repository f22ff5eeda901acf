#pragma once
#include <memory>

#include "MotionTarget.h"

namespace ecat {
class CSysParam;
}

// The EtherCAT program's side of the shared motion dialogs: the selected
// slave as their drive.
namespace ecatmotion {

// The drive target of the slave selected now; the target owns its station
// adapter, so the dialog keeps addressing that slave.
MotionTarget SelectedSlaveTarget(ecat::CSysParam& sys);

}  // namespace ecatmotion
