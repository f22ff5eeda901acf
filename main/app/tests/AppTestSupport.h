// Shared pieces of the shell's tests: the application object under the
// offscreen platform, a private copy of the shipped data folder, answers to
// modal dialogs, and waiting with the event loop running.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/ini/DataFolder.h"
#include "common/ini/IniProfile.h"

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "app_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A fresh folder under /tmp holding a copy of the shipped RiriData; the data
// folder points at it while the object lives.
class TempDataFolder {
 public:
  TempDataFolder() {
    char tmpl[] = "/tmp/tw_app_XXXXXX";
    char* p = mkdtemp(tmpl);
    root_ = p ? p : "/tmp";
    namespace fs = std::filesystem;
    fs::copy(std::string(TW_SHIPPED_DATA_DIR), root_ + "/RiriData", fs::copy_options::recursive);
    tw::SetDataFolder(root_ + "/RiriData/");
  }
  ~TempDataFolder() {
    tw::SetDataFolder("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;

  std::string Data(const std::string& name) const { return root_ + "/RiriData/" + name; }
  std::string File(const std::string& name) const { return root_ + "/" + name; }
  const std::string& Root() const { return root_; }

  void SetConfig(const std::string& section, const std::string& key, const std::string& value) const {
    tw::WritePrivateProfileString(section, key, value, Data("config.ini"));
  }
  void SetSetting(const std::string& key, const std::string& value) const {
    tw::WritePrivateProfileString("Setting", key, value, Data("setting.ini"));
  }

 private:
  std::string root_;
};

// Runs the event loop until pred holds or ms have passed.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Answers the next modal dialog of type T with fn (which must close it).
template <typename T>
void AnswerNextModal(std::function<void(T&)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, fn] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      fn(*dialog);
    }
  });
  timer->start();
}
