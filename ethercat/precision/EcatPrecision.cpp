#include "EcatPrecision.h"

#include "CEcatStationDrive.h"
#include "CZeroDlg.h"
#include "DriveServices.h"
#include "EcatDriveLink.h"
#include "EcatMotion.h"
#include "EcatSysParam.h"
#include "EcatWindowHooks.h"
#include "EmergencyStopReach.h"
#include "ProtectedAccess.h"

namespace ecatprecision {

PrecisionTarget SelectedSlavePrecisionTarget(ecat::CSysParam& sys) {
  const uint8_t station = sys.m_nStation;
  PrecisionTarget t;
  t.ownedDrive = std::make_shared<precision::EcatDriveLink>(sys, station);
  t.drive = t.ownedDrive.get();
  t.kind = precision::AxisKind::Linear;
  t.ethercat = true;
  t.switchRefusedWhileServoOn = false;
  t.formats.rtaAndRty = false;
  auto access = std::make_shared<CEcatStationDrive>(sys, station);
  // The checks before the servo goes on read on the window's queue, through
  // the slave's drive access.
  t.servoState = [access] { return GetDriveState(access.get(), 10); };
  t.poleUnidentified = [&sys, access] {
    return polerule::Missing(ecat::PoleNeeds(sys),
                             [access](uint16_t reg, uint32_t& v) { return access->ReadRegister16(reg, v, 10) != 0; });
  };
  t.openPoleIdentification = [] {
    if (ecat::WindowHooks().openPoleIdentification) ecat::WindowHooks().openPoleIdentification();
  };
  t.openHomingSettings = [&sys](QWidget* owner) {
    CZeroDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT, owner, true);
    estopreach::Exec(dlg);
  };
  t.unlockValue = kProtectedAccessUnlockValue;
  return t;
}

}  // namespace ecatprecision
