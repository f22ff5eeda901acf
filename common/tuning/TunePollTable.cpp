#include "TunePollTable.h"

#include <algorithm>

#include "TuneDrive.h"

void TunePollTable::Set(Key key, unsigned periodMs, std::function<int()> pass, std::function<void(int)> end) {
  m_entries[key] = Entry{m_nextId++, periodMs, std::move(pass), std::move(end), Clock::now()};
}

std::vector<TunePollTable::Due> TunePollTable::DueBy(Clock::time_point now) const {
  std::vector<std::pair<Clock::time_point, Due>> due;
  for (const auto& [key, e] : m_entries)
    if (e.due <= now) due.push_back({e.due, Due{key, e.id, e.pass}});
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Due> out;
  for (auto& d : due) out.push_back(std::move(d.second));
  return out;
}

TunePollTable::Clock::time_point TunePollTable::NextDue(int idleMs) const {
  Clock::time_point next = Clock::now() + std::chrono::milliseconds(idleMs);
  for (const auto& [key, e] : m_entries) next = std::min(next, e.due);
  return next;
}

bool TunePollTable::Current(const Due& d) const {
  auto it = m_entries.find(d.key);
  return it != m_entries.end() && it->second.id == d.id;
}

std::function<void(int)> TunePollTable::Done(const Due& d, int code) {
  auto it = m_entries.find(d.key);
  if (it == m_entries.end() || it->second.id != d.id) return {};
  if (code == 0 || code == TunePoller::kAgainNow) {
    it->second.due = code == 0 ? Clock::now() + std::chrono::milliseconds(it->second.periodMs) : Clock::now();
    return {};
  }
  std::function<void(int)> end = std::move(it->second.end);
  m_entries.erase(it);
  return end;
}
