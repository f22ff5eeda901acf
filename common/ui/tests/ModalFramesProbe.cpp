// A small program for the window-manager test: shows a frame and, over it,
// one kind of modal box as the programs show it (the dialog frames
// installed, message boxes through the prompt service). Once the box is up
// it prints "shown <box window> <frame window>", then "minimised 1" or
// "maximised 1" whenever the box gets that state, and waits for lines on
// its input: "quit" closes the box and ends the program.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QLabel>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "CPrompt.h"
#include "DialogFrames.h"

namespace {

class StateWatch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QDialog*>(watched);
    if (event->type() == QEvent::WindowStateChange && box && box->isWindow() && box->isModal()) {
      if (box->windowState() & Qt::WindowMinimized) std::printf("minimised 1\n");
      if (box->windowState() & Qt::WindowMaximized) std::printf("maximised 1\n");
      std::fflush(stdout);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallDialogFrames();
  StateWatch watch;
  app.installEventFilter(&watch);
  const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("prompt");
  QWidget frame;
  frame.setWindowTitle("frame");
  frame.resize(700, 500);
  frame.show();

  // Reports the box once it is shown, then closes it on "quit".
  QTimer poll;
  bool reported = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (reported || !box || !box->isVisible() || !box->windowHandle()) return;
    reported = true;
    std::printf("shown %llu %llu\n", static_cast<unsigned long long>(box->windowHandle()->winId()),
                static_cast<unsigned long long>(frame.windowHandle()->winId()));
    std::fflush(stdout);
  });
  poll.start(50);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0 || std::strncmp(line, "quit", 4) == 0) {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
      QApplication::exit(0);
    }
  });

  const std::function<void()> run = [&] {
    if (kind == "prompt") {
      CPrompt::Instance()->Show(&frame, QString::fromUtf8("请输入一个数字。"), "Tarnwick", CPrompt::kOk,
                                CPrompt::kInformation);
    } else if (kind == "prompt-without-owner") {
      CPrompt::Instance()->Show(nullptr, QString::fromUtf8("确认清除？"), "Tarnwick", CPrompt::kYesNo,
                                CPrompt::kQuestion);
    } else if (kind == "dialog") {
      QDialog d(&frame);
      d.setWindowTitle("dialog");
      auto* layout = new QVBoxLayout(&d);
      layout->addWidget(new QLabel(QString::fromUtf8("电机参数设置"), &d));
      d.resize(420, 300);
      d.exec();
    } else if (kind == "window-dialog") {
      // A dialog given a top-level window's flags, run modally.
      QDialog d(&frame, Qt::Window);
      d.setWindowTitle("window-dialog");
      d.resize(420, 300);
      d.exec();
    } else if (kind == "file") {
      QFileDialog d(&frame, "file");
      d.setOption(QFileDialog::DontUseNativeDialog);
      d.exec();
    } else if (kind == "input") {
      QInputDialog::getText(&frame, "input", "text");
    } else if (kind == "progress") {
      QProgressDialog d("text", "cancel", 0, 10, &frame);
      d.setWindowModality(Qt::ApplicationModal);
      d.exec();
    }
    QApplication::exit(0);
  };
  QTimer::singleShot(0, run);
  // Never outlives the test that started it.
  QTimer::singleShot(60000, [] { QApplication::exit(1); });
  return app.exec();
}
