/*
 * Keeps the shared books of all pooled objects: a free list per class key and one list of live
 * objects. The constructor enters an object in the live list and the destructor takes it out,
 * while returnToPool and _takeFromPool move it in and out of its free list and keep _isInPool in
 * step. All of this shares one PoolState without locking, so calls must not overlap between
 * threads.
 */
#include "editor-support/dragonbones/core/BaseObject.h"

#include <algorithm>
#include <iterator>

namespace dragonBones {

namespace {

struct PoolState {
    unsigned nextHashCode = 0;
    unsigned defaultMaxCount = BaseObject::DEFAULT_MAX_COUNT;
    bool poolLimitEnabled = true;
    std::map<std::size_t, unsigned> maxCounts;
    std::map<std::size_t, std::vector<BaseObject*>> pools;
    // Live objects in creation order; a deleted object leaves a null gap, closed before the list is handed out,
    // so that deleting any one of many objects costs constant time.
    std::vector<BaseObject*> allObjects;
    std::size_t gaps = 0;
    BaseObject::RecycleOrDestroyCallback callback;
};

// Built on first use and never destroyed, so that objects deleted during static destruction still find it.
PoolState& state() {
    static PoolState* instance = new PoolState();
    return *instance;
}

unsigned maxCountOf(std::size_t classTypeIndex) {
    const auto& s = state();
    const auto it = s.maxCounts.find(classTypeIndex);
    return it != s.maxCounts.end() ? it->second : s.defaultMaxCount;
}

}  // namespace

BaseObject::BaseObject() : hashCode(state().nextHashCode++) {
    auto& s = state();
    // Closing gaps walks the whole list, so it waits until they are many and outnumber the live
    // entries: 130 entries with 66 gaps shrink to 64.
    if (s.gaps > 64 && s.gaps > s.allObjects.size() / 2) {
        _compactAllObjects();
    }
    _allIndex = s.allObjects.size();
    s.allObjects.push_back(this);
}

BaseObject::~BaseObject() {
    // The list may have been forgotten (and refilled) since this object was made.
    auto& s = state();
    if (_allIndex < s.allObjects.size() && s.allObjects[_allIndex] == this) {
        s.allObjects[_allIndex] = nullptr;
        ++s.gaps;
    }
}

void BaseObject::_compactAllObjects() {
    auto& s = state();
    std::size_t kept = 0;
    for (BaseObject* object : s.allObjects) {
        if (object != nullptr) {
            object->_allIndex = kept;
            // kept never passes the read position, so packing works in place: [A, null, B] becomes
            // [A, B]. B's index must change from 2 to 1, or its destructor would miss its slot.
            s.allObjects[kept++] = object;
        }
    }
    s.allObjects.resize(kept);
    s.gaps = 0;
}

void BaseObject::setMaxCount(std::size_t classTypeIndex, unsigned maxCount) {
    auto& s = state();
    if (classTypeIndex != 0) {
        s.maxCounts[classTypeIndex] = maxCount;
        auto it = s.pools.find(classTypeIndex);
        if (it != s.pools.end()) {
            auto& pool = it->second;
            // A lowered limit applies at once: with 5 pooled and a limit of 3, the two returned
            // last are deleted.
            while (pool.size() > maxCount) {
                BaseObject* object = pool.back();
                pool.pop_back();
                object->_isInPool = false;
                if (s.callback) {
                    s.callback(object, 1);
                }
                delete object;
            }
        }
        return;
    }
    s.defaultMaxCount = maxCount;
    // Existing entries are overwritten because maxCountOf prefers them to the default.
    for (auto& entry : s.maxCounts) {
        entry.second = maxCount;
    }
    for (auto& entry : s.pools) {
        s.maxCounts[entry.first] = maxCount;
        setMaxCount(entry.first, maxCount);
    }
}

void BaseObject::clearPool(std::size_t classTypeIndex) {
    auto& s = state();
    auto clearOne = [&s](std::vector<BaseObject*>& pool) {
        // Deleting may run callbacks that pool or borrow objects: detach the list first.
        std::vector<BaseObject*> objects;
        objects.swap(pool);
        for (BaseObject* object : objects) {
            // Objects further down the detached list still count as pooled, so calling
            // returnToPool on one of them does nothing.
            object->_isInPool = false;
            if (s.callback) {
                s.callback(object, 1);
            }
            delete object;
        }
    };
    if (classTypeIndex != 0) {
        auto it = s.pools.find(classTypeIndex);
        if (it != s.pools.end()) {
            clearOne(it->second);
        }
        return;
    }
    // Deleting an object may pool the objects it owned: repeat until every pool stays empty.
    bool cleared = false;
    while (!cleared) {
        cleared = true;
        // A deletion may add a pool for a new class key; std::map iterators stay valid on
        // insertion.
        for (auto& entry : s.pools) {
            if (!entry.second.empty()) {
                cleared = false;
                clearOne(entry.second);
            }
        }
    }
}

void BaseObject::setObjectRecycleOrDestroyCallback(const RecycleOrDestroyCallback& callback) {
    state().callback = callback;
}

void BaseObject::setPoolLimitEnabled(bool enabled) { state().poolLimitEnabled = enabled; }

bool BaseObject::isPoolLimitEnabled() { return state().poolLimitEnabled; }

// The reference is to the list itself, so a walk over it must neither create nor delete objects.
const std::vector<BaseObject*>& BaseObject::getAllObjects() {
    if (state().gaps > 0) {
        _compactAllObjects();
    }
    return state().allObjects;
}

// Deletes nothing and leaves the pools alone. Older objects keep a stale _allIndex, which is why
// the destructor compares the slot before emptying it.
void BaseObject::clearAllObjects() {
    state().allObjects.clear();
    state().gaps = 0;
}

std::size_t BaseObject::getPoolSize(std::size_t classTypeIndex) {
    const auto& s = state();
    const auto it = s.pools.find(classTypeIndex);
    return it != s.pools.end() ? it->second.size() : 0;
}

BaseObject* BaseObject::_takeFromPool(std::size_t classTypeIndex) {
    auto& s = state();
    auto it = s.pools.find(classTypeIndex);
    if (it == s.pools.end() || it->second.empty()) {
        return nullptr;
    }
    // returnToPool has already cleared this object, so borrowObject hands it on without another
    // _onClear.
    BaseObject* object = it->second.back();
    it->second.pop_back();
    object->_isInPool = false;
    return object;
}

void BaseObject::returnToPool() {
    // Returned twice, an object would stand in the pool twice and be lent to two borrowers.
    if (_isInPool) {
        return;
    }
    // Comes before the size check, because clearing may return owned objects and change how full
    // the pools are.
    _onClear();
    auto& s = state();
    const std::size_t typeIndex = getClassTypeIndex();
    auto& pool = s.pools[typeIndex];
    // With a limit of 3000 and 3000 objects pooled, the next one is deleted; a limit of 0 pools
    // nothing.
    if (s.poolLimitEnabled && pool.size() >= maxCountOf(typeIndex)) {
        if (s.callback) {
            s.callback(this, 1);
        }
        // The callback still saw a whole object; after this no member may be touched.
        delete this;
        return;
    }
    _isInPool = true;
    pool.push_back(this);
    if (s.callback) {
        s.callback(this, 0);
    }
}

}  // namespace dragonBones
