#include "CScriptedFileChooser.h"

CScriptedFileChooser::CScriptedFileChooser() { CFileChooser::SetInstance(this); }
CScriptedFileChooser::~CScriptedFileChooser() {
  if (CFileChooser::Instance() == this) CFileChooser::SetInstance(nullptr);
}

QString CScriptedFileChooser::Next() {
  if (answers.empty()) return QString();
  QString a = answers.front();
  answers.pop_front();
  return a;
}

QString CScriptedFileChooser::Open(QWidget*, const QString& title, const QString& folder, const QString& filter) {
  asked.push_back({kOpen, title, folder, QString(), filter});
  return Next();
}

QStringList CScriptedFileChooser::OpenMany(QWidget*, const QString& title, const QString& folder,
                                           const QString& filter) {
  asked.push_back({kOpenMany, title, folder, QString(), filter});
  const QString a = Next();
  return a.isEmpty() ? QStringList() : a.split('\n');
}

QString CScriptedFileChooser::Save(QWidget*, const QString& title, const QString& folder, const QString& defaultName,
                                   const QString&, const QString& filter) {
  asked.push_back({kSave, title, folder, defaultName, filter});
  return Next();
}
