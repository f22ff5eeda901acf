#include "SerialMotorContext.h"

#include "CSysParam.h"
#include "DataPrompts.h"
#include "DriveServices.h"
#include "LanguageTexts.h"
#include "ProtectedAccess.h"

namespace motorqt {

MotorWindowContext SerialMotorContext(CSysParam& sys) {
  MotorWindowContext c;
  c.link.access = sys.GetDriveAccess();
  c.link.catalogue = &sys;
  c.link.unlockValue = kProtectedAccessUnlockValue;
  c.directDriveLinear = sys.m_nLinearDirectDrive != 0;
  c.directDriveRotary = sys.m_nDirectDriveRotary != 0;
  c.form = motor::TarnwickMotorForm(c.directDriveLinear, c.directDriveRotary);
  c.wizardForm = MotorWizardForm::kTarnwick;
  c.folder = CSysParam::GetExePath() + "MotorParameter";
  CInterfaceModbusRtu* access = c.link.access;
  c.storeMotorParameters = [access](QWidget*) {
    if (!access->WriteRegister16(0x2006, 1, 10)) {
      dataprompt::Show(nullptr, "操作失败，可能原因：需停机状态设定；设备通信失败。");
      return;
    }
    ConfirmMotorParamWrite(access);
  };
  c.lang = [](const std::string& key) { return GetLangString(key); };
  return c;
}

}  // namespace motorqt
