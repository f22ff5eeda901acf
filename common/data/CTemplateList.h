#pragma once
#include <map>
#include <string>
#include <type_traits>
#include <vector>

// The program's keyed list: values in the order they were added, found by
// key. V is a pointer to one of the program's objects. The list does not own
// its values; DeleteAll deletes them.
template <class K, class V>
class CTemplateList {
 public:
  virtual ~CTemplateList() = default;

  // Pointer- and integer-keyed lists: refuses a null value and a key that is
  // already present.
  int Add(const K& key, V value) {
    if (value == nullptr) return 0;
    auto it = m_map.find(key);
    if (it != m_map.end() && it->second != nullptr) return 0;
    m_map[key] = value;
    m_array.push_back(value);
    return 1;
  }

  // Text-keyed lists: with refuseDuplicate a key already present is refused;
  // without, the map points to the newer value while the array keeps both.
  int Add(const K& key, V value, int refuseDuplicate) {
    if (value == nullptr) return 0;
    if (refuseDuplicate && Find(key) != nullptr) return 0;
    m_map[key] = value;
    m_array.push_back(value);
    return 1;
  }

  V Find(const K& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
  }

  int GetCount() const { return static_cast<int>(m_array.size()); }
  V GetAt(int index) const { return m_array[static_cast<size_t>(index)]; }
  V operator[](int index) const { return GetAt(index); }

  // Deletes every value (walking the map in key order), then empties both.
  void DeleteAll() {
    for (auto& kv : m_map)
      if (kv.second != nullptr) delete kv.second;
    m_map.clear();
    m_array.clear();
  }

  std::vector<V> m_array;
  std::map<K, V> m_map;
};
