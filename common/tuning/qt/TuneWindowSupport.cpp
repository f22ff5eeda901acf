#include "TuneWindowSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include "CDriveWork.h"
#include "CJOGButton.h"
#include "CPrompt.h"
#include "CThread.h"

QString SpeedRangeText(bool linear, int limit) {
  return (linear ? QString::fromUtf8("mm/s [1, %1]") : QString::fromUtf8("rpm [1, %1]")).arg(limit);
}

void ConnectJog(CJOGButton* button, int direction, QObject* context, std::function<void(int, bool)> onJog) {
  QObject::connect(button, &CJOGButton::Command, context, [direction, onJog](unsigned w) {
    onJog(direction, (w >> 16) == CJOGButton::kPressed);
  });
}

TuneWindowWork::TuneWindowWork(QWidget* owner) : m_owner(owner) {}

TuneWindowWork::~TuneWindowWork() { Stop(); }

void TuneWindowWork::Stop() { drivework::Stop(m_worker); }

TunePrompts TuneWindowWork::Prompts() {
  QPointer<QWidget> owner(m_owner);
  auto onWindowThread = [owner](const std::function<void()>& fn) {
    if (!owner) return;
    if (QThread::currentThread() == owner->thread())
      fn();
    else
      QMetaObject::invokeMethod(owner, fn, Qt::BlockingQueuedConnection);
  };
  TunePrompts p;
  p.message = [owner, onWindowThread](const std::string& text) {
    onWindowThread([&] {
      CPrompt::Instance()->Show(owner, QString::fromStdString(text), QString(), CPrompt::kOk, CPrompt::kNoIcon);
    });
  };
  p.ask = [owner, onWindowThread](const std::string& text) {
    bool yes = false;
    onWindowThread([&] {
      yes = CPrompt::Instance()->Show(owner, QString::fromStdString(text), QString(), CPrompt::kYesNo,
                                      CPrompt::kQuestion) == CPrompt::kIdYes;
    });
    return yes;
  };
  return p;
}

void TuneWindowWork::Deliver(std::function<void(int, int64_t, int64_t)> handle, int m, int64_t w, int64_t l) {
  if (m_busy) {
    // Handled once the window's drive work has returned.
    QTimer::singleShot(20, m_owner, [this, handle, m, w, l] { Deliver(handle, m, w, l); });
    return;
  }
  handle(m, w, l);
}

TunePost TuneWindowWork::Post(std::function<void(int, int64_t, int64_t)> handle) {
  QPointer<QWidget> owner(m_owner);
  return [this, owner, handle](int m, int64_t w, int64_t l) {
    if (!owner) return;
    QMetaObject::invokeMethod(owner, [this, handle, m, w, l] { Deliver(handle, m, w, l); }, Qt::QueuedConnection);
  };
}

bool TuneWindowWork::Run(const std::function<void()>& work) {
  if (m_busy) return true;
  m_busy = true;
  const bool alive = drivework::RunAndWait(m_owner, m_worker, [work](CThread*) { work(); });
  if (alive) m_busy = false;
  return alive;
}
