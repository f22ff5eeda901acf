#include "StatusPanes.h"

#include "CErrorDictionary.h"
#include "CGlbError.h"

namespace statuspane {

namespace {
Pane Make(std::string text, uint8_t r, uint8_t g, uint8_t b) {
  Pane p;
  p.text = std::move(text);
  p.r = r;
  p.g = g;
  p.b = b;
  return p;
}
}  // namespace

Pane DriveState(bool connected, int state) {
  if (!connected) return Make("--", 255, 255, 255);
  switch (state) {
    case 1: return Make("RDY", 193, 245, 247);
    case 2: return Make("RUN", 0, 255, 64);
    case 3: return Make("ERR", 255, 0, 0);
    case 4: return Make("NRDY", 255, 255, 128);
    default: return Make("", 255, 255, 255);
  }
}

Pane Fault(CErrorDictionary& faults, bool connected, uint32_t code, std::string& key) {
  const std::string prefix = "[双击查看详情>>]";
  key.clear();
  if (!connected || code == 0) return Make(prefix + "故障信息", 255, 255, 255);
  CGlbError fault;
  Pane p;
  if (faults.FindFault32(code, fault)) {
    const std::string resettable = fault.Resettable ? "可复位" : "不可复位";
    switch (fault.Level) {
      case 1: p = Make("[" + resettable + "] E" + fault.Code + " " + fault.MainName, 233, 73, 27); break;
      case 2: p = Make("[" + resettable + "] E" + fault.Code + " " + fault.MainName, 238, 116, 81); break;
      case 3: p = Make("[" + resettable + "] A" + fault.Code + " " + fault.MainName, 255, 255, 128); break;
      default: p = Make("", 255, 255, 255); break;
    }
  } else {
    p = Make(fault.Code, 238, 116, 81);
  }
  key = fault.Code;
  p.text = prefix + p.text;
  return p;
}

}  // namespace statuspane
