#include "CWindowCommands.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

CWindowCommands::CWindowCommands(QObject* window) : m_window(window) {}

CWindowCommands::~CWindowCommands() {
  if (m_waiting) {
    int pending = kPending;
    if (!m_waiting->compare_exchange_strong(pending, kCancelled) && pending == kRunning) {
      // Told to quit, its tries and pauses end at once.
      Interrupt();
      QElapsedTimer t;
      t.start();
      while (m_waiting->load() == kRunning && t.elapsed() < 2000) QThread::msleep(2);
    }
  }
  m_queue->Release(kCloseBoundMs);
}

bool CWindowCommands::RunAndWait(const std::function<void()>& work) {
  if (m_inWait) return false;
  m_inWait = true;
  QPointer<QObject> self(m_window);
  QEventLoop loop;
  QPointer<QEventLoop> loopGuard(&loop);
  QObject::connect(m_window, &QObject::destroyed, &loop, &QEventLoop::quit);
  auto stage = std::make_shared<std::atomic<int>>(kPending);
  m_waiting = stage;
  m_queue->Post(
      CDriveCommands::kOrdinary,
      [work, stage](const Context&) {
        int pending = kPending;
        if (!stage->compare_exchange_strong(pending, kRunning)) return;
        work();
        *stage = kDone;
      },
      m_window, [loopGuard] {
        if (loopGuard) loopGuard->quit();
      });
  loop.exec();
  if (!self) return false;
  m_inWait = false;
  return true;
}

void CWindowCommands::Post(std::function<void(const Context&)> work, std::function<void()> done) {
  m_queue->Post(CDriveCommands::kOrdinary, std::move(work), m_window, std::move(done));
}

void CWindowCommands::Press(std::function<void(const Context&)> work, std::function<void(bool)> done) {
  m_queue->Post(CDriveCommands::kPress, std::move(work), m_window, CDriveCommands::Done(std::move(done)));
}

void CWindowCommands::Stop(std::function<void()> work, std::function<void()> done) {
  m_queue->Post(
      CDriveCommands::kMustRun,
      [work = std::move(work)](const Context&) {
        if (work) work();
      },
      m_window, std::move(done));
}

void CWindowCommands::Interrupt() { m_queue->Post(CDriveCommands::kMustRun, {}); }

void CWindowCommands::Watch(std::function<int(const Context&)> pass, std::function<void(int)> onEnd, int restMs) {
  m_queue->Repeat(
      [pass = std::move(pass)](const Context& ctx) {
        const int code = pass(ctx);
        return ctx.Interrupted() ? 0 : code;
      },
      restMs, m_window, std::move(onEnd));
}

void CWindowCommands::StopWatch() { m_queue->StopRepeating(); }
