#include "EcatPrecision.h"

#include "CEcatStationDrive.h"
#include "CZeroDlg.h"
#include "DriveServices.h"
#include "EcatDriveLink.h"
#include "EcatMotion.h"
#include "EcatSysParam.h"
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
  t.checkServoReady = [access](QWidget* owner) { return CheckServoReady(owner, access.get()); };
  t.checkPoleIdentification = [&sys] { return ecat::CheckPoleIdentification(sys); };
  t.openHomingSettings = [&sys](QWidget* owner) {
    CZeroDlg dlg(ecatmotion::SelectedSlaveTarget(sys), MotionForm::kEtherCAT, owner, true);
    dlg.exec();
  };
  t.unlockValue = kProtectedAccessUnlockValue;
  return t;
}

}  // namespace ecatprecision
