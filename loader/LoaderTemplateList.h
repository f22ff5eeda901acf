#pragma once
// The firmware loader's CTemplateList lives in LoaderTemplateList.h: the main program's own (another
// interface) is common/data/CTemplateList.h.
#include <algorithm>
#include <map>
#include <vector>

// Keyed container: the values in the order they were added, and a map from
// key to value. The list owns nothing until DeleteAll/Remove: they delete the
// values, the destructor does not.
template <typename Key, typename Value>
class CTemplateList {
public:
    bool Add(const Key& key, Value* value)
    {
        if (!value)
            return false;
        auto it = m_map.find(key);
        if (it != m_map.end() && it->second)
            return false;
        m_map[key] = value;
        m_items.push_back(value);
        return true;
    }

    bool Remove(const Key& key)
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return false;
        Value* value = it->second;
        auto pos = std::find(m_items.begin(), m_items.end(), value);
        if (pos != m_items.end())
            m_items.erase(pos);
        delete value;
        m_map.erase(it);
        return true;
    }

    // Takes the value out without deleting it.
    bool Detach(const Key& key)
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return false;
        auto pos = std::find(m_items.begin(), m_items.end(), it->second);
        if (pos != m_items.end())
            m_items.erase(pos);
        m_map.erase(it);
        return true;
    }

    void DeleteAll()
    {
        for (Value* value : m_items)
            delete value;
        m_items.clear();
        m_map.clear();
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    Value* At(int index) const
    {
        return index < 0 || index >= Count() ? nullptr : m_items[static_cast<size_t>(index)];
    }
    Value* Find(const Key& key) const
    {
        auto it = m_map.find(key);
        return it == m_map.end() ? nullptr : it->second;
    }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }

private:
    std::vector<Value*> m_items;
    std::map<Key, Value*> m_map;
};
