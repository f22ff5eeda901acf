#pragma once

#include "PrecisionTarget.h"

namespace ecat {
class CSysParam;
}

// The EtherCAT program's side of the shared precision window: the slave
// selected now as its drive, with the differences of its pages (a linear
// axis, .rtl and .cps only, the profile as entered, the scale from P0030,
// the speed JOG group, the homing settings of its homing dialog). The
// master has no block transfers, so the table download and upload end in
// their failure paths.
namespace ecatprecision {

PrecisionTarget SelectedSlavePrecisionTarget(ecat::CSysParam& sys);

}  // namespace ecatprecision
