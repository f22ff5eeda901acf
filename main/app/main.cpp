#include <QApplication>

#include "CTessalineApp.h"
#include "GlobalObjects.h"

int main(int argc, char** argv) {
  // The module-level tables exist before start-up.
  GlobalObjects();
  QApplication application(argc, argv);
  CTessalineApp app;
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 0;
  const int code = QApplication::exec();
  app.ExitInstance();
  return code;
}
