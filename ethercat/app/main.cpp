#include <sys/auxv.h>

#include <QApplication>

#include <cstdio>

#include "CQuillfenApp.h"
#include "EndOnSignals.h"

int main(int argc, char** argv) {
  // The program holds no right of its own: the raw-socket helper beside it
  // does. Started with one (a capability or a set-id bit on its file) it
  // would run with that right whatever its caller names for it to load (Qt's
  // plugins, the GL drivers, its data folder), so it does not start.
  if (getauxval(AT_SECURE) != 0) {
    std::fprintf(stderr,
                 "Quillfen: this file carries a right (a capability or a set-id bit); the program runs without one. "
                 "Remove it (setcap -r on the file, chmod u-s,g-s) and give the raw-socket right to quillfen-rawsock "
                 "with scripts/grant-quillfen.\n");
    return 1;
  }
  QApplication application(argc, argv);
  // A logout, shutdown or kill ends the program as its close button does.
  EndOnSignals(CloseWindowsAndQuit);
  ecat::CQuillfenApp program;
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (!program.InitInstance(arguments)) return 0;
  const int exitCode = QApplication::exec();
  program.ExitInstance();
  return exitCode;
}
