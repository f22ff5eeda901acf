#include "SerialMotorContext.h"

#include "CSysParam.h"
#include "CProgressCustomDlgStore.h"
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
  c.storeMotorParameters = [access](QWidget* owner, const QueueRun& run, std::function<void()> end) {
    StoreMotorParameters(owner, access, run, [end = std::move(end)](bool) {
      if (end) end();
    });
  };
  c.lang = [](const std::string& key) { return GetLangString(key); };
  return c;
}

}  // namespace motorqt
