#include "CFileChooser.h"

#include <QFileDialog>

#include "EmergencyStopReach.h"
#include "FileDialogLanguage.h"
#include "QtTranslations.h"

namespace {
CFileChooser g_defaultChooser;
CFileChooser* g_chooser = nullptr;

// Qt's dialog, in the language the program runs in.
QStringList Run(QFileDialog& d) { return estopreach::Exec(d) == QDialog::Accepted ? d.selectedFiles() : QStringList(); }
void InLanguage(QFileDialog& d) { FileDialogLanguage::Apply(d, InterfaceLocale()); }
}  // namespace

QString CFileChooser::Open(QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog d(owner, title, folder, filter);
  InLanguage(d);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFile);
  const QStringList files = Run(d);
  return files.isEmpty() ? QString() : files.front();
}

QStringList CFileChooser::OpenMany(QWidget* owner, const QString& title, const QString& folder, const QString& filter) {
  QFileDialog d(owner, title, folder, filter);
  InLanguage(d);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(QFileDialog::ExistingFiles);
  return Run(d);
}

QString CFileChooser::Save(QWidget* owner, const QString& title, const QString& folder, const QString& defaultName,
                           const QString& defaultSuffix, const QString& filter) {
  QFileDialog d(owner, title, folder, filter);
  InLanguage(d);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setOption(QFileDialog::DontConfirmOverwrite);
  if (!defaultSuffix.isEmpty()) d.setDefaultSuffix(defaultSuffix);
  if (!defaultName.isEmpty()) d.selectFile(defaultName);
  const QStringList files = Run(d);
  return files.isEmpty() ? QString() : files.front();
}

CFileChooser* CFileChooser::Instance() { return g_chooser ? g_chooser : &g_defaultChooser; }
void CFileChooser::SetInstance(CFileChooser* chooser) { g_chooser = chooser; }
