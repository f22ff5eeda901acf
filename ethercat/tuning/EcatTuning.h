#pragma once

#include "TuneWindowSupport.h"

namespace ecat {
class CSysParam;
}

// The EtherCAT program's side of the shared tuning windows: the slave
// selected now as their drive, with the differences of its screens (the
// plain acceleration registers, the fixed ranges, the estimation's two
// modes, no result table, its own texts).
namespace ecattuning {

TuneWindowContext SelectedSlaveTuneContext(ecat::CSysParam& sys);

}  // namespace ecattuning
