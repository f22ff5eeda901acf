#include "EndOnSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>

namespace {

int g_pipe[2] = {-1, -1};
std::function<void()>& EndAction() {
  static std::function<void()> end;
  return end;
}

void OnSignal(int) {
  // Only what is safe in a handler: one byte, the errno kept.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void EndOnSignals(std::function<void()> end) {
  EndAction() = std::move(end);
  if (g_pipe[0] >= 0) return;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char buf[64];
    while (read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    static bool ending = false;
    if (ending) return;
    ending = true;
    if (EndAction()) EndAction()();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &sa, nullptr);
}

void CloseWindowsAndQuit() {
  // A modal box or dialog open ends first: its loop returns as if cancelled.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    if (QApplication::activeModalWidget() == modal) break;
  }
  // The main window first: it closes the windows it opened, as on a click
  // of its close button.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) w->close();
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}
