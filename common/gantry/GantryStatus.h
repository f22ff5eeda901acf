#pragma once
#include <cstdint>
#include <string>

class CErrorDictionary;
class GantryLink;

// One pass of the gantry wizard's status poll: the link state, the read-outs
// of both axes, the slave's fault and both drive states. The poll fills a
// copy that travels to the window whole.
struct GantrySnapshot {
  std::string masterPosition, masterSpeed, masterCurrent, syncDeviation;
  std::string slavePosition, slaveSpeed, slaveCurrent;
  std::string slaveFault = "--";
  uint32_t slaveFaultColour = 0x00FFFFFF;  // COLORREF
  bool communication = false, sync = false, deviationClear = false;
  int masterState = 0, slaveState = 0;  // 0 offline, 1 ready, 2 running, 3 fault, 4 not ready
};

namespace gantrystatus {

// Updates the snapshot; texts whose reads fail keep their last values.
void Poll(GantryLink& link, CErrorDictionary* faults, GantrySnapshot& s);
// The slave fault's text and colour for a code read from 0x303F; the
// colour is left as it is for a level the table does not know.
void SlaveFault(CErrorDictionary* faults, uint32_t code, std::string& text, uint32_t& colour);
// Text and COLORREF background of a drive state.
const char* StateText(int state);
uint32_t StateColour(int state);

}  // namespace gantrystatus
