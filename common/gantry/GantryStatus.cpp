#include "GantryStatus.h"

#include "CErrorDictionary.h"
#include "CGlbError.h"
#include "CInterfaceModbusRtu.h"
#include "FaultCode.h"
#include "GantryLink.h"
#include "ParamOperations.h"

namespace {
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }
constexpr uint16_t kLink = 0x2218, kHandshake = 0x2231, kStatusWord = 0x2028, kFault = 0x303F;
}  // namespace

namespace gantrystatus {

void SlaveFault(CErrorDictionary* faults, uint32_t code, std::string& text, uint32_t& colour) {
  if (code == 0) {
    text = "无";
    colour = Rgb(255, 255, 255);
    return;
  }
  CGlbError f;
  if (!faults || !faults->FindFault32(code, f)) {
    text = tw::FaultKey32(code);
    colour = Rgb(238, 116, 81);
    return;
  }
  const std::string r = f.Resettable ? "可复位" : "不可复位";
  switch (f.Level) {
    case 1: text = "[" + r + "] E" + f.Code + " " + f.MainName, colour = Rgb(233, 73, 27); break;
    case 2: text = "[" + r + "] E" + f.Code + " " + f.MainName, colour = Rgb(238, 116, 81); break;
    case 3: text = "[" + r + "] A" + f.Code + " " + f.MainName, colour = Rgb(255, 255, 128); break;
    default: text = "--"; break;
  }
}

void Poll(GantryLink& link, CErrorDictionary* faults, GantrySnapshot& s) {
  CInterfaceModbusRtu* m = link.Master();
  uint32_t v = 0;
  if (!m->ReadRegister16(kLink, v, 3)) {
    s.communication = false;
    return;
  }
  s.communication = v == 1;
  if (!s.communication) return;
  const auto text = [&](const char* code, std::string& out) {
    std::string t;
    if (::ReadParamText(code, m, t, 1)) out = t;
  };
  text("P0934", s.masterPosition);
  text("P0904", s.masterSpeed);
  text("P0902", s.masterCurrent);
  text("P2233", s.syncDeviation);
  double sync = 0;
  if (link.ReadParamValue("P2231", sync, 1)) s.sync = static_cast<int64_t>(sync) == 1;
  s.deviationClear = m->ReadRegister16(kHandshake, v, 10) && v == 2;
  uint32_t w = 0;
  const bool stateRead = m->ReadRegister16(kStatusWord, w, 10) != 0;
  s.masterState = GantryLink::StateOfStatusWord(stateRead, w);

  link.ReadSlaveParamText("P0934", s.slavePosition);
  link.ReadSlaveParamText("P0904", s.slaveSpeed);
  link.ReadSlaveParamText("P0902", s.slaveCurrent);
  s.slaveFault = "--";
  uint32_t code = 0;
  if (link.ReadSlaveRegister(1, kFault, code)) SlaveFault(faults, code, s.slaveFault, s.slaveFaultColour);
  const bool slaveRead = link.ReadSlaveRegister(10, kStatusWord, w);
  s.slaveState = GantryLink::StateOfStatusWord(slaveRead, w);
}

const char* StateText(int state) {
  static const char* const texts[] = {"离线", "RDY", "RUN", "ERR", "NRDY"};
  return texts[state >= 0 && state <= 4 ? state : 0];
}

uint32_t StateColour(int state) {
  static const uint32_t colours[] = {Rgb(255, 255, 255), Rgb(193, 245, 247), Rgb(0, 255, 64), Rgb(255, 0, 0),
                                     Rgb(255, 255, 128)};
  return colours[state >= 0 && state <= 4 ? state : 0];
}

}  // namespace gantrystatus
