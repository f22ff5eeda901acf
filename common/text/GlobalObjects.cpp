#include "GlobalObjects.h"

#include <stdexcept>

void NameValueList::Add(std::string name, uint32_t value) {
  Names.push_back(std::move(name));
  Values.push_back(value);
}

void NameValueList::Clear() {
  Names.clear();
  Values.clear();
}

void ScopeSampleTables::Clear() {
  for (auto& s : Samples) s.clear();
  for (auto& l : Lists) l.Clear();
}

bool ScopeSampleTables::Empty() const {
  for (const auto& s : Samples)
    if (!s.empty()) return false;
  for (const auto& l : Lists)
    if (l.Size() != 0) return false;
  return true;
}

CGlobalObjects::CGlobalObjects(std::function<void(std::string_view)> observer)
    : m_observer(std::move(observer)) {
  m_scope = std::make_unique<ScopeSampleTables>();
  Notify("built scope tables");
  m_repeated = std::make_unique<ScopeSampleTables>();
  Notify("built repeated-sampling tables");
}

CGlobalObjects::~CGlobalObjects() {
  for (auto it = m_textOrder.rbegin(); it != m_textOrder.rend(); ++it) {
    m_texts[static_cast<size_t>(*it)].reset();
    Notify("freed command texts " + std::to_string(*it));
  }
  m_repeated.reset();
  Notify("freed repeated-sampling tables");
  m_scope.reset();
  Notify("freed scope tables");
}

void CGlobalObjects::Notify(std::string_view event) const {
  if (m_observer) m_observer(event);
}

const CGlobalObjects::CommandTexts& CGlobalObjects::CommandTextTable(
    int index, const std::function<CommandTexts()>& build) {
  if (index < 0 || index >= kCommandTextTables) throw std::out_of_range("command text table");
  std::lock_guard<std::mutex> g(m_textLock);
  auto& slot = m_texts[static_cast<size_t>(index)];
  if (!slot) {
    slot = std::make_unique<CommandTexts>(build ? build() : CommandTexts{});
    m_textOrder.push_back(index);
    Notify("built command texts " + std::to_string(index));
  }
  return *slot;
}

namespace {
// Touching the instance here builds it while the program loads.
[[maybe_unused]] CGlobalObjects& g_builtAtLoad = GlobalObjects();
}  // namespace

CGlobalObjects& GlobalObjects() {
  static CGlobalObjects objects;
  return objects;
}
