#include "ParamWindowServices.h"

#include "CFileChooser.h"

#include "CInterfaceModbusRtu.h"
#include "CParamTarget.h"
#include "ProtectedAccess.h"

namespace {

ParamWindowServices Defaults() {
  ParamWindowServices s;
  s.openFile = [](QWidget* owner, const QString& folder, const QString&, const QString& filter) {
    return CFileChooser::Instance()->Open(owner, QString(), folder, filter);
  };
  s.saveFile = [](QWidget* owner, const QString& folder, const QString& name, const QString& ext,
                  const QString& filter) {
    return CFileChooser::Instance()->Save(owner, QString(), folder, name, ext, filter);
  };
  s.factoryPassword = [](QWidget*) { return false; };
  s.factoryPermission = [](QWidget*) { return false; };
  s.factoryPermissionReported = [](CParamTarget& sys) { return sys.FactoryPermissionReported(); };
  return s;
}

}  // namespace

ParamWindowServices& ParamWindowServices::Instance() {
  static ParamWindowServices services = Defaults();
  return services;
}

void ParamWindowServices::Reset() { Instance() = Defaults(); }
