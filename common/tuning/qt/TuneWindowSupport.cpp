#include "TuneWindowSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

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

TuneWindowWork::TuneWindowWork(QWidget* owner) : m_owner(owner), m_cmds(owner) {}

TuneWindowWork::~TuneWindowWork() { Stop(); }

void TuneWindowWork::Stop() {
  if (m_over->load()) return;
  // Releases and stops still queued use the window's sequences: they get a
  // short while to go out before the window goes.
  m_cmds.Queue().WaitIdle(kLastWorkMs);
  *m_over = true;
  if (m_inside->load() == 0) return;
  m_cmds.Queue().QuitRunning();
  QElapsedTimer t;
  t.start();
  while (m_inside->load() != 0 && t.elapsed() < 2000) QThread::msleep(2);
}

std::function<void()> TuneWindowWork::Guarded(std::function<void()> work) {
  return [work = std::move(work), over = m_over, inside = m_inside] {
    if (over->load()) return;
    ++*inside;
    if (!over->load()) work();
    --*inside;
  };
}

void TuneWindowWork::Press(std::function<void()> work) {
  m_cmds.Press([work = Guarded(std::move(work))](const CWindowCommands::Context&) { work(); });
}

void TuneWindowWork::RunStop(std::function<void()> work, std::function<void()> done) {
  m_cmds.Stop(Guarded(std::move(work)), std::move(done));
}

void TuneWindowWork::Close(std::function<void()> work) { m_cmds.Stop(std::move(work)); }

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
  if (Busy()) {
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

bool TuneWindowWork::Run(const std::function<void()>& work) { return m_cmds.RunAndWait(Guarded(work)); }
