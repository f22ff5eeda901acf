// Helpers of the oscilloscope windows' tests: one application object for
// the process and the artifacts folder of the build.
#pragma once

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <string>

inline QApplication& ScopeTestApp() {
  static int argc = 1;
  static char arg0[] = "scope_qt_test";
  static char* argv[] = {arg0, nullptr};
  // Left to the end of the process: Qt's own objects go first.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline std::string ScopeArtifacts() {
  const char* bin = std::getenv("TW_BINARY_DIR");
  const std::string dir = std::string(bin ? bin : ".") + "/artifacts";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}
