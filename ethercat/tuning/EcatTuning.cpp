#include "EcatTuning.h"

#include <memory>

#include "CEcatStationDrive.h"
#include "EcatSysParam.h"
#include "EcatWindowHooks.h"
#include "PositionJogSequence.h"

namespace ecattuning {

TuneWindowContext SelectedSlaveTuneContext(ecat::CSysParam& sys) {
  // The windows keep addressing the slave selected when they were opened.
  auto station = std::make_shared<CEcatStationDrive>(sys, sys.m_nStation);
  TuneWindowContext c;
  c.drive = tuning::MakeSerialTuneDrive(station.get(), nullptr);
  auto read16 = c.drive.read16;
  c.drive.read16 = [station, read16](uint16_t reg, uint32_t& v, int tries) { return read16(reg, v, tries); };
  c.drive.read32 = [station, &sys](uint16_t reg, int32_t& v, int tries) {
    uint32_t raw = 0;
    if (!station->ReadRegister32(reg, raw, sys.m_nWordOrder, tries)) return false;
    v = static_cast<int32_t>(raw);
    return true;
  };
  c.drive.write32 = [station, &sys](uint16_t reg, int32_t v, int tries) {
    return station->WriteRegister32(reg, static_cast<uint32_t>(v), sys.m_nWordOrder, tries) != 0;
  };
  // Parameters by code from the slave's dictionary, under the adapter's
  // failure policy as the registers are.
  c.drive.readParamText = [station](const std::string& code, std::string& text, int tries) {
    return station->ReadParamText(code, text, tries) != 0;
  };
  c.drive.readParam = [station](const std::string& code, double& v, int tries) {
    return station->ReadParamValue(code, v, tries) != 0;
  };
  c.drive.writeParam = [station](const std::string& code, double v) { return station->WriteParamValue(code, v) != 0; };
  c.drive.connected = [&sys] { return sys.m_bConnected != 0; };
  c.drive.polledState = [&sys] { return sys.m_nLastDriveState; };
  c.drive.currentFault = [&sys] { return sys.m_strCurrentFault; };
  c.drive.poleMissing = [&sys] { return ecat::CheckPoleIdentification(sys) != 0; };
  c.drive.openPoleIdentification = [] {
    if (ecat::WindowHooks().openPoleIdentification) ecat::WindowHooks().openPoleIdentification();
  };
  c.drive.linear = sys.m_bDirectDriveLinear != 0;
  c.drive.rotaryDirect = false;
  c.drive.jogActive = [] { return g_bPositionJogActive != 0; };
  c.drive.setJogActive = [](bool on) { g_bPositionJogActive = on ? 1 : 0; };

  c.manual.scaleBySelection = false;  // by the mode of the last run
  c.manual.linearSpeedUnit = false;   // "rpm" whatever the drive
  c.etune.scaleAcceleration = false;
  c.etune.accelerationFollowsSpeed = false;
  c.etune.speedFromLimit = false;
  c.withResultTable = false;
  c.limit.accelerationFollowsSpeed = false;
  c.limit.closeLeavesMode40 = false;
  c.stune.finishedText = "自调整结束";
  c.inertia.modes = {"正反三角波", "JOG点动"};
  c.inertia.initialMode = 0;
  c.inertia.speedLimitFromDrive = false;
  c.inertia.verticalAxisWarning = false;
  return c;
}

}  // namespace ecattuning
