#include "EcatMotion.h"

#include <QPointer>
#include <QWidget>

#include "CEcatStationDrive.h"
#include "CProgressCustomDlg.h"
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

void InstallProgressDialog(ecat::CSysParam& sys, QWidget* owner) {
  ecat::EcatWindowHooks hooks = ecat::WindowHooks();
  QPointer<QWidget> parent(owner);
  hooks.pollRegister = [&sys, parent](const std::string& text, uint16_t reg, int limitMs) {
    CEcatStationDrive drive(sys, sys.m_nStation);
    CProgressCustomDlg dlg(parent.data(), &drive);
    dlg.m_strText = QString::fromStdString(text);
    dlg.m_nRegister = reg;
    dlg.m_nDoneValue = 0;
    dlg.m_nFailedValue = -1;
    dlg.m_nTimeLimit = limitMs;
    dlg.m_bClosable = true;
    return dlg.DoModal() == 1;
  };
  ecat::SetWindowHooks(hooks);
}

}  // namespace ecatmotion
