#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz {

// A hash map that iterates in insertion order, so that what walks it (look-ups by another key, compile orders)
// does not depend on hashing. Look-up by key is a hash look-up; erasing is linear in the entries after the erased
// one. Keys are not changed through iteration.
template <typename K, typename V, typename Hash = std::hash<K>>
class InsertionOrderedMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    bool contains(const K &key) const { return _index.find(key) != _index.end(); }

    V *find(const K &key) {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_entries[it->second].second;
    }
    const V *find(const K &key) const { return const_cast<InsertionOrderedMap *>(this)->find(key); }

    // The value under key; a new entry (value-initialised) at the end when there is none.
    V &operator[](const K &key) {
        if (V *value = find(key)) return *value;
        return append(key, V{});
    }

    // Adds the entry at the end unless the key is present, which keeps its value; true when added.
    bool insert(const K &key, V value) {
        if (contains(key)) return false;
        append(key, std::move(value));
        return true;
    }

    bool erase(const K &key) {
        auto it = _index.find(key);
        if (it == _index.end()) return false;
        const size_t position = it->second;
        _index.erase(it);
        _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(position));
        for (size_t i = position; i < _entries.size(); ++i) _index[_entries[i].first] = i;
        return true;
    }

    void clear() {
        _entries.clear();
        _index.clear();
    }

    bool operator==(const InsertionOrderedMap &other) const { return _entries == other._entries; }

private:
    V &append(const K &key, V value) {
        _index.emplace(key, _entries.size());
        _entries.emplace_back(key, std::move(value));
        return _entries.back().second;
    }

    std::vector<value_type> _entries;
    std::unordered_map<K, size_t, Hash> _index;
};

} // namespace qz
