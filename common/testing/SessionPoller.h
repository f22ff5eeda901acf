// A poller for tests of the tuning and identification sequences without a
// window: the sessions' polls run on one thread of their own, each every
// periodMs, as a window's queue runs them between its commands. A poll's end
// code goes to its end function, or else to onEnd. Stopping a poll waits for
// its pass running (its session may go next).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "TuneDrive.h"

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
      std::lock_guard lock(m_mutex);
      m_entries[{session, key}] = Entry{m_nextId++, periodMs, std::move(pass), std::move(end), Clock::now()};
      m_wake.notify_all();
    };
    p.stop = [this, session](int key) {
      std::unique_lock lock(m_mutex);
      m_entries.erase({session, key});
      if (std::this_thread::get_id() == m_thread.get_id()) return;
      m_wake.wait(lock, [&] { return m_running != std::make_pair(session, key); });
    };
    return p;
  }

  // Where poll ends without an end function go (on the poll thread).
  std::function<void(int code)> onEnd;

 private:
  using Clock = std::chrono::steady_clock;
  using Key = std::pair<int, int>;
  struct Entry {
    uint64_t id;
    unsigned periodMs;
    std::function<int()> pass;
    std::function<void(int)> end;
    Clock::time_point due;
  };

  void Run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
      auto next = Clock::now() + std::chrono::milliseconds(50);
      auto it = m_entries.end();
      for (auto e = m_entries.begin(); e != m_entries.end(); ++e)
        if (e->second.due < next) {
          next = e->second.due;
          it = e;
        }
      if (it == m_entries.end() || Clock::now() < next) {
        m_wake.wait_until(lock, next);
        continue;
      }
      const Key key = it->first;
      const Entry entry = it->second;
      m_running = key;
      lock.unlock();
      const int code = entry.pass();
      lock.lock();
      m_running = {};
      auto now = m_entries.find(key);
      std::function<void(int)> end;
      if (now != m_entries.end() && now->second.id == entry.id) {
        if (code == 0 || code == TunePoller::kAgainNow) {
          now->second.due = code == 0 ? Clock::now() + std::chrono::milliseconds(entry.periodMs) : Clock::now();
        } else {
          end = entry.end ? entry.end : onEnd;
          m_entries.erase(now);
        }
      }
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
  std::map<Key, Entry> m_entries;
  uint64_t m_nextId = 1;
  int m_sessions = 0;
  Key m_running{};
  bool m_quit = false;
  std::thread m_thread;  // last: starts once the rest is made
};
