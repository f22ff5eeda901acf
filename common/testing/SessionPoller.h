// A poller for tests of the tuning and identification sequences without a
// window: the sessions' polls run on one thread of their own, each every
// periodMs, as a window's queue runs them between its commands. A poll's end
// code goes to its end function, or else to onEnd. Stopping a poll waits for
// its pass running (its session may go next).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "TuneDrive.h"
#include "TunePollTable.h"

class SessionPoller {
 public:
  SessionPoller() : m_thread([this] { Run(); }) {}
  ~SessionPoller() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  SessionPoller(const SessionPoller&) = delete;
  SessionPoller& operator=(const SessionPoller&) = delete;

  // The poller of one session (its keys are its own).
  TunePoller Poller() {
    const int session = ++m_sessions;
    TunePoller p;
    p.start = [this, session](int key, unsigned periodMs, std::function<int()> pass, std::function<void(int)> end) {
      if (!end)
        end = [this](int code) {
          if (onEnd) onEnd(code);
        };
      std::lock_guard lock(m_mutex);
      m_table.Set({session, key}, periodMs, std::move(pass), std::move(end));
      m_wake.notify_all();
    };
    p.stop = [this, session](int key) {
      std::unique_lock lock(m_mutex);
      m_table.Erase({session, key});
      if (std::this_thread::get_id() == m_thread.get_id()) return;
      m_wake.wait(lock, [&] { return m_running != std::make_pair(session, key); });
    };
    return p;
  }

  // Where poll ends without an end function go (on the poll thread).
  std::function<void(int code)> onEnd;

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
      const auto due = m_table.DueBy(TunePollTable::Clock::now());
      if (due.empty()) {
        m_wake.wait_until(lock, m_table.NextDue(50));
        continue;
      }
      const TunePollTable::Due& d = due.front();
      m_running = d.key;
      lock.unlock();
      const int code = d.pass();
      lock.lock();
      m_running = {};
      std::function<void(int)> end = m_table.Done(d, code);
      m_wake.notify_all();
      if (end) {
        lock.unlock();
        end(code);
        lock.lock();
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  TunePollTable m_table;
  int m_sessions = 0;
  TunePollTable::Key m_running{};
  bool m_quit = false;
  std::thread m_thread;  // last: starts once the rest is made
};
