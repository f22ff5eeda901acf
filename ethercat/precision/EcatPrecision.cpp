#include "EcatPrecision.h"

#include "CEcatStationDrive.h"
#include "CZeroDlg.h"
#include "DriveServices.h"
#include "EcatDriveLink.h"
#include "EcatMotion.h"
#include "EcatSysParam.h"
#include "EcatWindowHooks.h"
#include "ProtectedAccess.h"

namespace ecatprecision {

PrecisionTarget SelectedSlavePrecisionTarget(ecat::CSysParam& sys) {
  const uint8_t station = sys.m_nStation;
  PrecisionTarget t;
  t.ownedDrive = std::make_shared<precision::EcatDriveLink>(sys, station);
  t.drive = t.ownedDrive.get();
  t.kind = precision::AxisKind::Linear;
  t.ethercat = true;
  t.formats.rtaAndRty = false;
  auto access = std::make_shared<CEcatStationDrive>(sys, station);
  // The checks before the servo goes on read on the window's queue, through
  // the slave's drive access.
  t.servoState = [access] { return GetDriveState(access.get(), 10); };
  t.poleUnidentified = [&sys, access] {
    // A linear direct drive, or a device of family 1 while the pole check is
    // on, whose pole has not been identified.
    if (sys.m_bDirectDriveLinear == 0) {
      uint32_t type = 0;
      if (sys.m_bPoleIdentification == 0 || !access->ReadRegister16(0x0100, type, 10) || (type / 100) % 10 != 1)
        return false;
    }
    uint32_t identified = 1;
    return access->ReadRegister16(0x3044, identified, 10) && identified == 0;
  };
  t.openPoleIdentification = [] {
    if (ecat::WindowHooks().openPoleIdentification) ecat::WindowHooks().openPoleIdentification();
  };
  t.openHomingSettings = [&sys](QWidget* owner) {
    CZeroDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT, owner, true);
    dlg.exec();
  };
  t.unlockValue = kProtectedAccessUnlockValue;
  return t;
}

}  // namespace ecatprecision
