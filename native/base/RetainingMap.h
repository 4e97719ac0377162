#pragma once

// A map from text keys to counted objects that holds one reference on each value: inserting takes one (and drops
// the one of a value replaced under the key), erasing, clearing and destruction drop them.

#include <string>
#include <unordered_map>
#include <vector>

#include "base/RefCounted.h"

namespace qz {

template <typename K, typename V>
class RetainingMap {
public:
    RetainingMap() = default;
    ~RetainingMap() { clear(); }
    RetainingMap(const RetainingMap &) = delete;
    RetainingMap &operator=(const RetainingMap &) = delete;

    void insert(const K &key, V *value) {
        if (value) value->addRef();
        auto [it, added] = _data.emplace(key, value);
        if (!added) {
            V *old = it->second;
            it->second = value;
            if (old) old->release();
        }
    }
    // Null when the key is absent.
    V *at(const K &key) const {
        auto it = _data.find(key);
        return it == _data.end() ? nullptr : it->second;
    }
    bool contains(const K &key) const { return _data.count(key) != 0; }
    void erase(const K &key) {
        auto it = _data.find(key);
        if (it == _data.end()) return;
        V *old = it->second;
        _data.erase(it);
        if (old) old->release();
    }
    void clear() {
        // Released after the map is empty: a value's destructor may look the map up.
        std::vector<V *> values;
        values.reserve(_data.size());
        for (auto &[key, value] : _data) values.push_back(value);
        _data.clear();
        for (V *value : values) {
            if (value) value->release();
        }
    }
    std::size_t size() const { return _data.size(); }
    bool empty() const { return _data.empty(); }
    const std::unordered_map<K, V *> &map() const { return _data; }

private:
    std::unordered_map<K, V *> _data;
};

} // namespace qz
