#include "TuneWindowSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include "CJOGButton.h"
#include "CPrompt.h"
#include "CThread.h"

QString SpeedRangeText(bool linear, int limit) {
  return (linear ? QString::fromUtf8("mm/s [1, %1]") : QString::fromUtf8("rpm [1, %1]")).arg(limit);
}

bool RefuseField(QLineEdit* field, bool tell, const TunePrompts& prompts, const char* message) {
  if (tell) {
    prompts.message(message);
    field->setFocus();
  }
  return false;
}

void ConnectJog(CJOGButton* button, int direction, QObject* context, std::function<void(int, bool)> onJog) {
  QObject::connect(button, &CJOGButton::Command, context, [direction, onJog](unsigned w) {
    onJog(direction, (w >> 16) == CJOGButton::kPressed);
  });
}

TuneWindowWork::TuneWindowWork(QWidget* owner, CWindowCommands& commands) : m_owner(owner), m_commands(commands) {}

TuneWindowWork::~TuneWindowWork() { Stop(); }

void TuneWindowWork::Stop() {
  if (m_over->load()) return;
  ++*m_pollGeneration;
  Commands().StopWatch();
  // Stops still queued that use the window's session get a short while to
  // go out before the window goes; stop writes on copies go on after it.
  if (m_sessionStops->load() > 0) Commands().Queue().WaitIdle(kLastWorkMs);
  *m_over = true;
  if (m_inside->load() == 0) return;
  Commands().Queue().QuitRunning();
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

std::function<void()> TuneWindowWork::Counted(std::function<void()> then) {
  ++m_completions;
  // Counted down before it runs: a completion may close its window.
  return [this, then = std::move(then)] {
    --m_completions;
    if (then) then();
  };
}

void TuneWindowWork::Press(std::function<void()> work, std::function<void()> done) {
  std::function<void(bool)> delivered = [done = Counted(std::move(done))](bool) { done(); };
  Commands().Press([work = Guarded(std::move(work))](const CWindowCommands::Context&) { work(); }, std::move(delivered));
}

void TuneWindowWork::RunStop(std::function<void()> work, std::function<void()> done) {
  ++*m_sessionStops;
  Commands().Stop(
      [work = Guarded(std::move(work)), pending = m_sessionStops] {
        --*pending;
        work();
      },
      Counted(std::move(done)));
}

void TuneWindowWork::RunStopWrites(std::function<void()> writes, std::function<void()> then,
                                   std::function<void()> done) {
  Commands().Stop(
      [writes = std::move(writes), then = then ? Guarded(std::move(then)) : std::function<void()>()] {
        if (writes) writes();
        if (then) then();
      },
      Counted(std::move(done)));
}

TunePoller TuneWindowWork::Poller(std::function<void(int)> onEnd) {
  TunePoller p;
  QPointer<QWidget> owner(m_owner);
  // Started on the window's thread (the watch's reports go to the window),
  // stopped at once from any thread: a pass never runs after its stop.
  p.start = [this, owner, onEnd, generation = m_pollGeneration](std::function<int()> pass) {
    const uint64_t mine = ++*generation;
    auto start = [this, onEnd, generation, mine, pass = std::move(pass)] {
      if (generation->load() != mine || m_over->load()) return;
      Commands().Watch(
          [pass, over = m_over, inside = m_inside](const CWindowCommands::Context&) {
            if (over->load()) return 0;
            ++*inside;
            const int code = over->load() ? 0 : pass();
            --*inside;
            return code;
          },
          onEnd);
    };
    if (!owner) return;
    if (QThread::currentThread() == owner->thread()) start();
    else QMetaObject::invokeMethod(owner, start, Qt::QueuedConnection);
  };
  p.stop = [this, generation = m_pollGeneration] {
    ++*generation;
    Commands().StopWatch();
  };
  return p;
}

void TuneWindowWork::Close(std::function<void()> work) { Commands().Stop(std::move(work)); }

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

void TuneWindowWork::RunDrive(std::function<void()> work, std::function<void()> then) {
  ++m_ordinary;
  Commands().Post([work = Guarded(std::move(work))](const CWindowCommands::Context&) { work(); },
                  Counted([this, then = std::move(then)] {
                    --m_ordinary;
                    if (then) then();
                  }));
}

void TuneWindowWork::Open(std::function<void()> work, std::function<void()> then) {
  m_owner->setEnabled(false);
  RunDrive(std::move(work), [owner = m_owner, then = std::move(then)] {
    owner->setEnabled(true);
    if (then) then();
  });
}
