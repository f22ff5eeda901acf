#pragma once
#include "EcSimSegment.h"
#include "FaultSequence.h"

namespace ectest {

// Makes slave `index` of the segment answer as a drive ready to switch on
// (status, no fault, model code 200, a 17-bit encoder) that plays the fault
// sequence; returns its register model for the test's own additions.
inline sim::RegisterMap& PrepareReadyDrive(ecsim::SimSegment& seg, int index) {
  sim::RegisterMap& r = seg.Slave(index).Registers();
  r.Set16(0x2028, 0x1000);
  r.Set16(0x2002, 0);
  r.Set16(0x0100, 200);
  r.Set16(0x0A05, 0);
  r.Set32(0x0105, 131072);  // the segment's slaves start with a resolution of 0
  sim::InstallFaultSequence(r);
  return r;
}

}  // namespace ectest
