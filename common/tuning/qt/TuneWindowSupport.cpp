#include "TuneWindowSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <mutex>
#include <vector>

#include "CJOGButton.h"
#include "CPrompt.h"
#include "PoleRule.h"
#include "TunePollTable.h"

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

// The polls of the window's sessions, run by the window's watch.
struct TuneWindowWork::Polls {
  std::mutex mutex;
  TunePollTable table;
  bool watching = false;  // the window's watch runs them, or is being started

  // One pass of the window's watch: every poll that is due. Non-zero when
  // no poll is left (the watch ends).
  int Run(const CWindowCommands::Context& ctx, const std::atomic<bool>& over) {
    std::vector<TunePollTable::Due> due;
    {
      std::lock_guard lock(mutex);
      if (table.Empty() || over.load()) {
        watching = false;
        return 1;
      }
      due = table.DueBy(TunePollTable::Clock::now());
    }
    for (const TunePollTable::Due& d : due) {
      if (over.load() || ctx.Interrupted()) return 0;
      {
        std::lock_guard lock(mutex);
        if (!table.Current(d)) continue;  // stopped meanwhile
      }
      const int code = over.load() ? 0 : d.pass();
      // A pass cut short by a stop says nothing of the drive: it runs again.
      if (ctx.Interrupted()) return 0;
      std::function<void(int)> end;
      {
        std::lock_guard lock(mutex);
        end = table.Done(d, code);
      }
      if (end && !over.load()) {
        // The window's stop step for the end follows: the line waits for it.
        if (code != 0) ctx.EndTold();
        end(code);
      }
    }
    return 0;
  }
};

namespace {
// How often the window's watch looks for a due poll while its queue is idle.
constexpr int kPollRestMs = 10;

// fn on the window's thread, in its turn (at once when called there and not
// queued), only while owner exists. The window is looked at on its own
// thread only: from drive work it may be going away meanwhile.
void OnWindowThread(const QPointer<QWidget>& owner, std::function<void()> fn, bool queued = false) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (!queued && QThread::currentThread() == app->thread()) {
    if (owner) fn();
    return;
  }
  QMetaObject::invokeMethod(
      app,
      [owner, fn = std::move(fn)] {
        if (owner) fn();
      },
      Qt::QueuedConnection);
}
}  // namespace

TuneWindowWork::TuneWindowWork(QWidget* owner, CWindowCommands& commands)
    : m_owner(owner), m_commands(commands), m_polls(std::make_shared<Polls>()) {}

TuneWindowWork::~TuneWindowWork() {
  Stop();
  // What the work holds goes on the queue, after the window's last command.
  if (!m_held.empty()) Commands().Stop([held = std::move(m_held)]() mutable { held.clear(); });
}

void TuneWindowWork::Hold(std::shared_ptr<void> what) {
  if (what) m_held.push_back(std::move(what));
}

void TuneWindowWork::Stop() {
  if (m_over->load()) return;
  ++m_stops;
  {
    std::lock_guard lock(m_polls->mutex);
    m_polls->table.Clear();
    m_polls->watching = false;
  }
  Commands().StopWatch();
  // The work refers to what it holds: the window goes without waiting. A
  // session step running is told to quit and ends by itself; stops and
  // close writes go on after it. A step that starts from now on does not
  // run (Guarded looks at the end first).
  *m_over = true;
  if (m_steps->load() > 0) Commands().Queue().QuitRunning();
}

std::function<void()> TuneWindowWork::Guarded(std::function<void()> work, bool step) {
  return [work = std::move(work), over = m_over, steps = step ? m_steps : nullptr] {
    if (over->load()) return;
    if (steps) ++*steps;
    if (!over->load()) work();
    if (steps) --*steps;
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
  Commands().Press([work = Guarded(std::move(work), true)](const CWindowCommands::Context&) { work(); },
                   std::move(delivered));
}

void TuneWindowWork::RunStop(std::function<void()> work, std::function<void()> done) {
  ++m_stops;
  Commands().Stop(Guarded(std::move(work)), Counted(std::move(done)));
}

void TuneWindowWork::RunStopWrites(std::function<void()> writes, std::function<void()> then,
                                   std::function<void()> done) {
  ++m_stops;
  Commands().Stop(
      [writes = std::move(writes), then = then ? Guarded(std::move(then)) : std::function<void()>()] {
        if (writes) writes();
        if (then) then();
      },
      Counted(std::move(done)));
}

void TuneWindowWork::RunOwedWrites(std::function<bool(int)> writes, std::function<void()> then,
                                   std::function<void()> unconfirmed, std::function<void()> done, int firstTries) {
  ++m_stops;
  std::function<void()> counted = Counted(std::move(done));
  Commands().Owed(
      [writes = std::move(writes), then = then ? Guarded(std::move(then)) : std::function<void()>()](int tries) {
        const bool confirmed = !writes || writes(tries);
        if (then) then();
        return confirmed;
      },
      firstTries,
      [counted = std::move(counted), unconfirmed = std::move(unconfirmed), over = m_over](bool confirmed) {
        if (counted) counted();
        if (!confirmed && unconfirmed && !over->load()) unconfirmed();
      });
}

void TuneWindowWork::WatchPolls() {
  if (m_over->load()) return;
  Commands().Watch(
      [polls = m_polls, over = m_over](const CWindowCommands::Context& ctx) { return polls->Run(ctx, *over); },
      {}, kPollRestMs);
}

TunePoller TuneWindowWork::Poller(std::function<void(int)> onEnd) {
  const int session = ++m_pollers;
  QPointer<QWidget> owner(m_owner);
  // A poll's end without an end function of its own: onEnd on the
  // window's thread, only while the window's work is not over.
  std::function<void(int)> windowEnd;
  if (onEnd)
    windowEnd = [owner, onEnd, over = m_over](int code) {
      OnWindowThread(owner, [onEnd, over, code] {
        if (!over->load()) onEnd(code);
      });
    };
  TunePoller p;
  // Started and stopped from any thread: a pass never starts after its stop.
  p.start = [this, owner, session, windowEnd, polls = m_polls, over = m_over](
                int key, unsigned periodMs, std::function<int()> pass, std::function<void(int)> end) {
    bool watch = false;
    {
      std::lock_guard lock(polls->mutex);
      if (over->load()) return;
      polls->table.Set({session, key}, periodMs, std::move(pass), end ? std::move(end) : windowEnd);
      watch = !polls->watching;
      polls->watching = true;
    }
    // The window's watch is set on the window's thread.
    if (watch) OnWindowThread(owner, [this] { WatchPolls(); });
  };
  p.stop = [session, polls = m_polls](int key) {
    std::lock_guard lock(polls->mutex);
    polls->table.Erase({session, key});
  };
  return p;
}

void TuneWindowWork::Close(std::function<void()> work) {
  ++m_stops;
  Commands().Stop(std::move(work));
}

TunePrompts TuneWindowWork::Prompts() {
  QPointer<QWidget> owner(m_owner);
  TunePrompts p;
  p.message = [owner](const std::string& text) {
    // Drive work never waits for the box: it is shown in its turn on the
    // window's thread, before the completion of the work that gave it.
    OnWindowThread(owner, [owner, t = QString::fromStdString(text)] {
      CPrompt::Instance()->Show(owner, t, QString(), CPrompt::kOk, CPrompt::kNoIcon);
    });
  };
  p.askPoleIdentification = [owner](std::function<void()> open) {
    // Asked in its turn on the window's thread, the drive work that found
    // the identification missing having ended.
    OnWindowThread(owner, [owner, open = std::move(open)] {
      if (CPrompt::Instance()->Show(owner, QString::fromUtf8(polerule::kQuestion), QString(), CPrompt::kYesNo,
                                    CPrompt::kQuestion) == CPrompt::kIdYes &&
          open)
        open();
    });
  };
  p.ask = [owner](const std::string& text) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!owner || !app || QThread::currentThread() != app->thread()) return false;
    return CPrompt::Instance()->Show(owner, QString::fromStdString(text), QString(), CPrompt::kYesNo,
                                     CPrompt::kQuestion) == CPrompt::kIdYes;
  };
  return p;
}

void TuneWindowWork::RunAsking(std::function<std::string()> work, std::function<void(bool)> next,
                               std::function<void()> then) {
  auto question = std::make_shared<std::string>();
  RunDrive([work = std::move(work), question] { *question = work(); },
           [this, question, next = std::move(next), then = std::move(then)] {
             if (question->empty() || m_over->load()) {
               if (then) then();
               return;
             }
             const uint64_t stops = m_stops;
             QPointer<QWidget> owner(m_owner);
             const bool yes = Prompts().ask(*question);
             // The window may have gone while the box was open.
             if (!owner) return;
             if (m_over->load() || m_stops != stops || !owner->isVisible()) {
               if (then) then();
               return;
             }
             RunDrive([next, yes] { next(yes); }, then);
           });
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
    OnWindowThread(owner, [this, handle, m, w, l] { Deliver(handle, m, w, l); }, true);
  };
}

void TuneWindowWork::RunDrive(std::function<void()> work, std::function<void()> then) {
  ++m_ordinary;
  Commands().Post([work = Guarded(std::move(work), true)](const CWindowCommands::Context&) { work(); },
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
