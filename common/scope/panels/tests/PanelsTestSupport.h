// The application object of the window tests, pictures of windows, waits.
#pragma once

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>

inline QApplication* PanelsApp() {
  static int argc = 1;
  static char name[] = "scope_panels_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

inline bool SavePicture(QWidget* w, const char* name) {
  QDir().mkpath(TW_ARTIFACT_DIR);
  return w->grab().save(QString(TW_ARTIFACT_DIR) + "/" + name);
}

inline bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(10);
  }
  return true;
}
