#include "CThread.h"

#include <chrono>
#include <string>

#include "DebugOutput.h"

namespace {
thread_local CThread* t_current = nullptr;
}

CThread::CThread() = default;

CThread::~CThread() {
  SetQuit();
  if (!m_thread.joinable()) return;
  if (m_thread.get_id() == std::this_thread::get_id()) {
    // Deleted from its own routine: the thread ends right after, touching
    // only the shared state.
    m_thread.detach();
    return;
  }
  if (m_dwExitTimeout != 0xFFFFFFFFu) {
    std::unique_lock<std::mutex> guard(m_state->lock);
    bool ended = m_state->cv.wait_for(guard, std::chrono::milliseconds(m_dwExitTimeout),
                                      [this] { return m_state->ended.load(); });
    if (!ended) {
      OutputDebugTrace("CThread: routine still running after its exit time-out of " +
                       std::to_string(m_dwExitTimeout) + " ms; waiting for it to return\n");
    }
  }
  m_thread.join();
}

bool CThread::Start(Routine routine) {
  if (m_thread.joinable()) return true;
  m_bQuit = 0;
  m_state->ended = false;
  try {
    m_thread = std::thread([this, state = m_state, routine = std::move(routine)] {
      t_current = this;
      routine(this);
      // `this` may be gone from here on (a routine may delete its object).
      t_current = nullptr;
      {
        std::lock_guard<std::mutex> guard(state->lock);
        state->ended = true;
      }
      state->cv.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CThread::SetQuit() {
  {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_bQuit.store(1, std::memory_order_release);
  }
  m_state->cv.notify_all();
}

bool CThread::WaitQuit(uint32_t ms) {
  std::unique_lock<std::mutex> guard(m_state->lock);
  return !m_state->cv.wait_for(guard, std::chrono::milliseconds(ms), [this] { return IsQuit(); });
}

CThread* CThread::Current() { return t_current; }

bool CThread::CurrentQuitRequested() { return t_current != nullptr && t_current->IsQuit(); }

bool CThread::Pause(uint32_t ms) {
  if (t_current) return t_current->WaitQuit(ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return true;
}
