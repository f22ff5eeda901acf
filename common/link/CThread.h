#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A worker thread with a quit flag, an owner pointer and an exit time-out.
//
// Owners create it, set the custom data and the exit time-out, then Start()
// the routine once. To stop, set the quit flag (or just delete the object):
// the destructor raises the flag and waits for the routine to return. A
// routine is never killed: one that outlives the exit time-out is logged and
// still waited for, because a killed thread could leave the drive-access lock
// taken forever. Routines check the flag between steps and between tries;
// waits inside drive requests and WaitQuit() wake as soon as it is raised.
class CThread {
 public:
  using Routine = std::function<void(CThread*)>;

  CThread();
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Starts the routine on a new thread. Does nothing and returns true when
  // this object already holds a thread (also one whose routine returned).
  bool Start(Routine routine);

  // Raises the quit flag and wakes every wait of this thread's routine.
  void SetQuit();
  bool IsQuit() const { return m_bQuit.load(std::memory_order_acquire) != 0; }
  bool HasThread() const { return m_thread.joinable(); }
  bool HasEnded() const { return m_state->ended.load(); }

  // Sleeps for up to ms milliseconds; returns false at once when the quit
  // flag is (or becomes) set.
  bool WaitQuit(uint32_t ms);

  // The CThread whose routine runs on the calling thread, or null.
  static CThread* Current();
  // True when the calling thread is a CThread routine asked to quit.
  static bool CurrentQuitRequested();
  // Sleep of a drive sequence: ends early when the calling worker must quit.
  // Returns false when it ended because of the quit flag.
  static bool Pause(uint32_t ms);

  // Public members, as owners set them directly.
  uint32_t m_dwExitTimeout = 0xFFFFFFFFu;  // milliseconds; 0xFFFFFFFF = no limit
  void* m_pCustomData = nullptr;           // the owner's object; not owned
  std::atomic<int> m_bQuit{0};

 private:
  // What the running thread still touches after its routine returns: shared
  // with the thread, so that an object deleted from its own routine is never
  // written after it has gone.
  struct State {
    std::atomic<bool> ended{false};
    std::mutex lock;
    std::condition_variable cv;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
  std::thread m_thread;
};
