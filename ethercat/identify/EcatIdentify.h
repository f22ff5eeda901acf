#pragma once

#include "IdentifyWidgets.h"

namespace ecat {
class CSysParam;
}

// The EtherCAT program's side of the shared identification windows: the
// slave selected now as their drive, with the differences of its screens
// (the rotary window's fault code 0x2108 and emergency-stop question without
// the phase-order box or the current-loop panel, the store on the window's
// own queue, every method listed, the Hall page inside the pole step with
// its mode list and its sector table, the phase order for every family).
namespace ecatidentify {

IdentifyWindowContext SelectedSlaveIdentifyContext(ecat::CSysParam& sys);

}  // namespace ecatidentify
