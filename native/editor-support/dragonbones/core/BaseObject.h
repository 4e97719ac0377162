#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <typeinfo>
#include <vector>

namespace dragonBones {

// Every class whose objects the runtime recycles declares its pool key with this macro: the key is the hash of
// the class's type identity, computed once.
#define DRAGONBONES_POOLED_CLASS(CLASS)                                                   \
public:                                                                                   \
    static std::size_t getTypeIndex() {                                                   \
        static const std::size_t typeIndex = typeid(CLASS).hash_code();                   \
        return typeIndex;                                                                 \
    }                                                                                     \
    std::size_t getClassTypeIndex() const override { return CLASS::getTypeIndex(); }     \
                                                                                          \
private:

// The root of the runtime's pooled objects. Objects are borrowed from a pool per class and returned to it after
// being cleared; a pool holds at most its maximum count, beyond which a returned object is deleted (unless the
// pool limit is switched off). The recycle-or-destroy callback hears of every return (kind 0) and of every
// deletion (kind 1), so that holders of plain pointers to pooled objects (the script bindings) can let go.
class BaseObject {
public:
    using RecycleOrDestroyCallback = std::function<void(BaseObject*, int)>;

    static constexpr unsigned DEFAULT_MAX_COUNT = 3000;

    // Borrows a cleared object of T from its pool, or makes a new one.
    template <class T>
    static T* borrowObject() {
        BaseObject* pooled = _takeFromPool(T::getTypeIndex());
        if (pooled != nullptr) {
            return static_cast<T*>(pooled);
        }
        T* object = new T();
        object->_onClear();
        return object;
    }

    // Sets the pool size of one class; a type index of 0 sets it for every class, present and future.
    static void setMaxCount(std::size_t classTypeIndex, unsigned maxCount);
    // Deletes the pooled objects of one class; a type index of 0 empties every pool.
    static void clearPool(std::size_t classTypeIndex = 0);
    static void setObjectRecycleOrDestroyCallback(const RecycleOrDestroyCallback& callback);
    // With the limit off, an object returned to a full pool stays in it instead of being deleted.
    static void setPoolLimitEnabled(bool enabled);
    static bool isPoolLimitEnabled();
    // Every object of the runtime that exists now, pooled or in use, in creation order.
    static const std::vector<BaseObject*>& getAllObjects();
    // Forgets the list of live objects (after a clean-up has deleted or abandoned them).
    static void clearAllObjects();
    static std::size_t getPoolSize(std::size_t classTypeIndex);

    const unsigned hashCode;

    virtual ~BaseObject();
    // Puts the object's fields back to their initial values.
    virtual void _onClear() = 0;
    virtual std::size_t getClassTypeIndex() const = 0;

    // Clears the object and puts it back into its class's pool (or deletes it when the pool is full).
    void returnToPool();
    bool isInPool() const { return _isInPool; }

protected:
    BaseObject();

private:
    static BaseObject* _takeFromPool(std::size_t classTypeIndex);
    // Closes the gaps deleted objects left in the list of live objects, keeping the creation order.
    static void _compactAllObjects();

    bool _isInPool = false;
    std::size_t _allIndex = 0;  // the object's place in the list of live objects
};

}  // namespace dragonBones
