#include "SiblingPrograms.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "CSingleInstance.h"
#include "CSysParam.h"

namespace sibling {

QString ProgramPath(const QString& relative) {
  return QString::fromStdString(CSysParam::GetExePath()) + relative;
}

bool ActivateRunning(const QString& title) { return CSingleInstance::ActivateRunning(title, 500); }

Result Start(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || !info.isExecutable()) return Result::Missing;
  return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath()) ? Result::Started
                                                                                     : Result::Failed;
}

Result StartCommand(const QString& commandLine) {
  QStringList parts = QProcess::splitCommand(commandLine);
  if (parts.isEmpty()) return Result::Missing;
  const QString program = parts.takeFirst();
  // The arguments go to the program as they are; no shell sees them.
  return QProcess::startDetached(program, parts) ? Result::Started : Result::Failed;
}

QString FirstInstalledCommand(const QString& alternatives) {
  for (const QString& alternative : alternatives.split('|')) {
    const QStringList parts = QProcess::splitCommand(alternative.trimmed());
    if (parts.isEmpty()) continue;
    const QString& program = parts.first();
    const bool found = program.contains('/') ? QFileInfo(program).isExecutable() && QFileInfo(program).isFile()
                                             : !QStandardPaths::findExecutable(program).isEmpty();
    if (found) return alternative.trimmed();
  }
  return {};
}

}  // namespace sibling
