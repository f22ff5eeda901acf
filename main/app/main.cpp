#include <QApplication>

#include "CTessalineApp.h"
#include "EndOnSignals.h"
#include "GlobalObjects.h"

int main(int argc, char** argv) {
  // The module-level tables exist before start-up.
  GlobalObjects();
  QApplication application(argc, argv);
  // A logout, shutdown or kill ends the program as its close button does.
  EndOnSignals(CloseWindowsAndQuit);
  CTessalineApp app;
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 0;
  const int code = QApplication::exec();
  app.ExitInstance();
  return code;
}
