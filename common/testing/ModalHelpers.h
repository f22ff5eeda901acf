#pragma once
// Helpers of window tests: waiting with the event loop running, and acting
// on the next modal dialog of a type once it is shown.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <functional>

namespace twtest {

// Runs the event loop until done() or ms passed; returns done().
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// Runs fn on the next modal dialog of type D once it is shown.
template <class D>
void WhenShown(std::function<void(D*)> fn) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, fn] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      fn(d);
    }
  });
  timer->start();
}

// The caption and width of the message box open() shows; the box is
// accepted once seen.
struct ShownMessageBox {
  QString title;
  int width = 0;
};
inline ShownMessageBox AcceptMessageBox(const std::function<void()>& open) {
  ShownMessageBox shown;
  QTimer::singleShot(50, [&shown] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown.title = box->windowTitle();
      shown.width = box->width();
      box->accept();
    }
  });
  open();
  return shown;
}

// The width a window needs to show its caption whole beside the frame's
// icon and buttons (about four title-bar heights).
inline int WidthForCaption(const QString& title) {
  const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + 4 * titleBar;
}

}  // namespace twtest
