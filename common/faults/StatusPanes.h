#pragma once
#include <cstdint>
#include <string>

class CErrorDictionary;

// Texts and background colours of the status-bar panes both programs show
// for the connected drive: its state and its current fault.
namespace statuspane {

struct Pane {
  std::string text;  // UTF-8
  uint8_t r = 255, g = 255, b = 255;
};

// Drive state (1 ready, 2 running, 3 fault, 4 not ready; other values an
// empty pane): "RDY", "RUN", "ERR", "NRDY"; "--" while not connected.
Pane DriveState(bool connected, int state);

// "[双击查看详情>>]" and the fault: "[可复位] E<key> <name>" (class-1 and
// class-2 faults), "[...] A<key> <name>" (warnings), the dictionary key alone
// for a code the dictionary does not hold, "故障信息" while not connected or
// without a fault. key receives the code's dictionary key (empty then).
Pane Fault(CErrorDictionary& faults, bool connected, uint32_t code, std::string& key);

}  // namespace statuspane
