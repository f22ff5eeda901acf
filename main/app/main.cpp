#include <QApplication>

#include "CTessalineApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  CTessalineApp app;
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 0;
  const int code = QApplication::exec();
  app.ExitInstance();
  return code;
}
