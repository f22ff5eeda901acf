#include "SiblingPrograms.h"

#include <QFileInfo>
#include <QProcess>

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

}  // namespace sibling
