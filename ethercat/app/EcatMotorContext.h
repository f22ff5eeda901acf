#pragma once
#include "MotorWindowContext.h"

namespace ecat {

class CSysParam;
class EcatParamTarget;

// The motor windows on the selected slave: its project variables as the
// rows (they keep their values and check marks after the dialog closes),
// the drive access addressed to it, the EtherCAT forms of the dialogs and
// the wizard, and the program's motor-parameter store.
MotorWindowContext SelectedSlaveMotorContext(CSysParam& sys, EcatParamTarget& target);

}  // namespace ecat
