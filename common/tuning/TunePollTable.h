// The polls of the sessions of one window (or of a test's poller): each
// (session, key) runs its pass every periodMs, and its end code goes to its
// end function. The table only keeps the books; its owner runs the passes
// and guards the table with its own lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class TunePollTable {
 public:
  using Clock = std::chrono::steady_clock;
  using Key = std::pair<int, int>;  // (session, key)
  // One pass that is due: run it outside the owner's lock, then Done().
  struct Due {
    Key key;
    uint64_t id;
    std::function<int()> pass;
  };

  // Starts (or replaces) a poll, due at once.
  void Set(Key key, unsigned periodMs, std::function<int()> pass, std::function<void(int)> end);
  void Erase(Key key) { m_entries.erase(key); }
  void Clear() { m_entries.clear(); }
  bool Empty() const { return m_entries.empty(); }
  // The passes due by now, the earliest first.
  std::vector<Due> DueBy(Clock::time_point now) const;
  // When the next pass is due (now + idleMs when none is).
  Clock::time_point NextDue(int idleMs) const;
  // The poll of d is still the one that was due (not stopped or replaced).
  bool Current(const Due& d) const;
  // The pass of d returned code: 0 goes on after its period,
  // TunePoller::kAgainNow at once; any other value ends the poll, whose end
  // function is returned (to be called outside the owner's lock). Nothing
  // for a poll stopped meanwhile.
  std::function<void(int)> Done(const Due& d, int code);

 private:
  struct Entry {
    uint64_t id;
    unsigned periodMs;
    std::function<int()> pass;
    std::function<void(int)> end;
    Clock::time_point due;
  };
  std::map<Key, Entry> m_entries;
  uint64_t m_nextId = 1;
};
