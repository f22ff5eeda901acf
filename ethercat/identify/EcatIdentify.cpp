#include "EcatIdentify.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "CDriveWindow.h"
#include "CEcatStationDrive.h"
#include "CProgressCustomDlgStore.h"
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
  // The store goes on the identify window's own command queue, to the
  // station the window works with.
  auto station = std::make_shared<CEcatStationDrive>(sys, sys.m_nStation);
  c.rotary.storeMotorParameters = [station](void* owner, std::function<void()> end) {
    QWidget* window = static_cast<QWidget*>(owner);
    auto* drive = dynamic_cast<CDriveWindow*>(window);
    if (drive == nullptr) {
      if (end) end();
      return;
    }
    QPointer<QWidget> alive(window);
    const QueueRun run = [drive, alive, station](std::function<void(const CDriveCommands::Context&)> work,
                                                 std::function<void()> then) {
      if (!alive) return;
      // The work keeps the station adapter while it runs, also after the
      // window has gone.
      drive->Commands().Post([station, work = std::move(work)](const CDriveCommands::Context& ctx) { work(ctx); },
                             std::move(then));
    };
    StoreMotorParameters(window, station.get(), run, [end = std::move(end)](bool) {
      if (end) end();
    }, true, MotorStoreForm::EtherCAT());
  };
  c.rotaryWithCurrentLoop = false;
  c.rotaryEscapeHides = false;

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
