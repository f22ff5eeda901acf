#include <QApplication>

#include "CQuillfenApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ecat::CQuillfenApp program;
  // The program takes no arguments; any argument ends it at once.
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  if (!program.InitInstance(arguments)) return 0;
  const int exitCode = QApplication::exec();
  program.ExitInstance();
  return exitCode;
}
