#include "EcatMotorContext.h"

#include "EcatParamTarget.h"
#include "EcatSysParam.h"
#include "LanguageTexts.h"
#include "ProtectedAccess.h"

namespace ecat {

MotorWindowContext SelectedSlaveMotorContext(CSysParam& sys, EcatParamTarget& target) {
  MotorWindowContext c;
  c.link.access = target.GetDriveAccess();
  c.link.catalogue = &target;
  c.link.unlockValue = kProtectedAccessUnlockValue;
  c.directDriveLinear = sys.m_bDirectDriveLinear != 0;
  c.directDriveRotary = false;
  c.form = motor::QuillfenMotorForm(c.directDriveLinear);
  c.wizardForm = MotorWizardForm::kQuillfen;
  c.folder = sys.GetExePath() + "MotorParameter";
  c.storeMotorParameters = [&sys](QWidget*, const QueueRun&, std::function<void()> end) {
    ConfirmMotorParamWrite(sys);
    if (end) end();
  };
  c.lang = [](const std::string& key) { return GetLangString(key); };
  return c;
}

}  // namespace ecat
