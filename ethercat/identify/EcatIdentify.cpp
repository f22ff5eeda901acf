#include "EcatIdentify.h"

#include "EcatSysParam.h"
#include "EcatTuning.h"

namespace ecatidentify {

IdentifyWindowContext SelectedSlaveIdentifyContext(ecat::CSysParam& sys) {
  IdentifyWindowContext c;
  c.drive = ecattuning::SelectedSlaveTuneContext(sys).drive;
  c.drive.paramOptions = [&sys](const std::string& code) {
    std::vector<std::pair<int, std::string>> out;
    auto module = sys.GetSelectedModule();
    ecat::CGlobalVariable* v = module ? ecat::FindGlobalVariable(code, module->GetDictionary()) : nullptr;
    if (v)
      for (const ecat::CVariableItem* item : v->m_Options.m_array) out.push_back({item->m_nValue, item->m_strText});
    return out;
  };

  c.rotary.phaseOrder = false;
  c.rotary.refuseWhileCurrentLoopTunes = false;
  c.rotary.askEmergencyStop = true;
  c.rotary.watch.statusWord = false;
  c.rotary.watch.faultCode = 0x2108;
  c.rotary.failedBusyReadIsLinkLost = true;
  c.rotary.linkLostText = "通信已断开";
  c.rotary.storeMotorParameters = [&sys](void*, std::function<void()> end) {
    ecat::ConfirmMotorParamWrite(sys);
    if (end) end();
  };
  c.rotaryWithCurrentLoop = false;

  c.pole.filterMethodsByFamily = false;
  c.pole.refuseWhileCurrentLoopTunes = false;
  c.phase.familyGate = false;
  c.phase.watch.emergencyStop = false;
  c.phase.clearCommandAfterEveryEnd = true;
  c.phase.stateText = false;
  c.loop.familyGate = false;
  c.loop.hallJogCheck = false;
  c.loopNote = true;
  c.loopLevelTyped = true;
  c.hall.sectorAngles[1] = 300;
  c.hall.modeFromList = true;
  c.hallInsidePoleStep = true;
  return c;
}

}  // namespace ecatidentify
