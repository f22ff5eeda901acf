#include "CWindowCommands.h"

CWindowCommands::CWindowCommands(QObject* window) : m_window(window) {}

CWindowCommands::~CWindowCommands() { m_queue->Release(kCloseBoundMs); }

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

void CWindowCommands::Owed(std::function<bool(int)> work, int firstTries, std::function<void(bool)> done) {
  m_queue->PostOwed(std::move(work), firstTries, m_window, std::move(done));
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
