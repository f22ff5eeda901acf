#include "EcatMotion.h"


#include "CEcatStationDrive.h"
#include "EcatWindowHooks.h"
#include "EcatSysParam.h"
#include "PositionJogSequence.h"
#include "ProtectedAccess.h"

namespace ecatmotion {

MotionTarget SelectedSlaveTarget(ecat::CSysParam& sys) {
  auto drive = std::make_shared<CEcatStationDrive>(sys, sys.m_nStation);
  MotionTarget t;
  t.owned = drive;
  t.drive = drive.get();
  t.wordOrder = [&sys] { return sys.m_nWordOrder; };
  t.connected = [&sys] { return sys.m_bConnected != 0; };
  t.linear = sys.m_bDirectDriveLinear != 0;
  // Parameters by code under the adapter's failure policy, as the registers.
  t.readParam = [drive](const std::string& code, double& v) { return drive->ReadParamValue(code, v, 10) != 0; };
  t.writeParam = [drive](const std::string& code, double v) { return drive->WriteParamValue(code, v) != 0; };
  // The pole rule's reads through the slave's access on the window's queue;
  // the window asks.
  t.poleUnidentified = [&sys, drive] {
    return polerule::Missing(ecat::PoleNeeds(sys),
                             [&drive](uint16_t reg, uint32_t& v) { return drive->ReadRegister16(reg, v, 10) != 0; });
  };
  t.openPoleIdentification = [] {
    if (ecat::WindowHooks().openPoleIdentification) ecat::WindowHooks().openPoleIdentification();
  };
  t.setPositionJogActive = [](bool on) { g_bPositionJogActive = on ? 1 : 0; };
  t.unlockValue = kProtectedAccessUnlockValue;
  return t;
}

}  // namespace ecatmotion
