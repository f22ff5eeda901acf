#include <QApplication>

#include "CQuillfenApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ecat::CQuillfenApp app;
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 0;
  const int code = QApplication::exec();
  app.ExitInstance();
  return code;
}
