#include "ParamWindowServices.h"

#include <QFileDialog>

#include "CInterfaceModbusRtu.h"
#include "CParamTarget.h"
#include "ProtectedAccess.h"

namespace {

ParamWindowServices Defaults() {
  ParamWindowServices s;
  s.openFile = [](QWidget* owner, const QString& folder, const QString& ext, const QString& filter) {
    QFileDialog d(owner, QString(), folder, filter);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(ext);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  s.saveFile = [](QWidget* owner, const QString& folder, const QString& name, const QString& ext,
                  const QString& filter) {
    QFileDialog d(owner, QString(), folder, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(ext);
    d.selectFile(name);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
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
