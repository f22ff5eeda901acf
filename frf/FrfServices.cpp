#include "FrfServices.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QString WithExtension(QString path, const QString& ext) {
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += "." + ext;
  return path;
}

void InstallDefaults(FrfServices& s) {
  s.prompt = [](QWidget* owner, const QString& text, const QString& caption, int buttons) {
    if (buttons == FrfServices::kYesNo)
      return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                 ? int(FrfServices::kIdYes)
                 : int(FrfServices::kIdNo);
    QMessageBox::information(owner, caption, text);
    return int(FrfServices::kIdOk);
  };
  s.openFile = [](QWidget* owner, const QString& ext, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), FrfServices::ChooserFilter(filter));
  };
  s.saveFile = [](QWidget* owner, const QString& ext, const QString& filter) {
    // The overwrite question is the window's own.
    return WithExtension(QFileDialog::getSaveFileName(owner, QString(), QString(), FrfServices::ChooserFilter(filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite),
                         ext);
  };
}

}  // namespace

QString FrfServices::ChooserFilter(const QString& filter) {
  const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    if (!name.contains('(')) name += " (" + parts[i + 1] + ")";
    out << name;
  }
  return out.join(";;");
}

FrfServices& FrfServices::Instance() {
  static FrfServices services = [] {
    FrfServices s;
    InstallDefaults(s);
    return s;
  }();
  return services;
}

void FrfServices::Reset() { InstallDefaults(Instance()); }
