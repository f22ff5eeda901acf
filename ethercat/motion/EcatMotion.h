#pragma once
#include <memory>

#include "MotionTarget.h"

namespace ecat {
class CSysParam;
}
class QWidget;

// The EtherCAT program's side of the shared motion dialogs and the
// register-polling progress dialog: the selected slave as their drive.
namespace ecatmotion {

// The drive target of the slave selected now; the target owns its station
// adapter, so the dialog keeps addressing that slave.
MotionTarget SelectedSlaveTarget(ecat::CSysParam& sys);

// The progress dialog for the core's register polls (the motor-parameter
// write confirmation): polls the selected slave, its close box cancels.
void InstallProgressDialog(ecat::CSysParam& sys, QWidget* owner);

}  // namespace ecatmotion
