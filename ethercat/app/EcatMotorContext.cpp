#include "EcatMotorContext.h"

#include "CProgressCustomDlgStore.h"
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
  // The store on the slave's drive access, through the motor window's queue.
  ::CInterfaceModbusRtu* access = c.link.access;
  c.storeMotorParameters = [access](QWidget* owner, const QueueRun& run, std::function<void()> end) {
    StoreMotorParameters(owner, access, run, [end = std::move(end)](bool) {
      if (end) end();
    }, true, MotorStoreForm::EtherCAT());
  };
  c.lang = [](const std::string& key) { return GetLangString(key); };
  return c;
}

}  // namespace ecat
