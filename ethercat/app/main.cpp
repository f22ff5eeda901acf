#include <sys/auxv.h>

#include <QApplication>

#include <cstdlib>

#include "CQuillfenApp.h"

namespace {

// Run with a right its user may not have (the raw-socket capability on the
// file), the program loads no code its caller names: plugins come from Qt's
// own folders only, not from folders the environment or Qt's arguments name.
bool KeepToOwnCode(int& argc) {
  if (getauxval(AT_SECURE) == 0) return true;
  for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_STYLE_OVERRIDE"}) unsetenv(name);
  const bool noArguments = argc <= 1;
  argc = 1;
  return noArguments;
}

}  // namespace

int main(int argc, char** argv) {
  // The program takes no arguments; any argument ends it at once.
  if (!KeepToOwnCode(argc)) return 0;
  QApplication application(argc, argv);
  ecat::CQuillfenApp program;
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (!program.InitInstance(arguments)) return 0;
  const int exitCode = QApplication::exec();
  program.ExitInstance();
  return exitCode;
}
