#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace qz {

// Base of the engine's intrusively counted objects. A new object has count 0 and no owner; the holder that drops
// the count from 1 to 0 deletes it. The count is atomic because counted objects cross threads (render thread,
// workers).
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted &) : RefCounted() {}
    RefCounted &operator=(const RefCounted &) { return *this; }
    virtual ~RefCounted() = default;

    void addRef() const { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const {
        if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete this;
        }
    }
    int32_t getReferenceCount() const { return referenceCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> referenceCount{0};
};

inline void takeReference(const RefCounted *object) { object->addRef(); }
inline void dropReference(const RefCounted *object) { object->release(); }

template <typename T>
class IntrusivePtr {
public:
    using element_type = T;

    IntrusivePtr() = default;
    IntrusivePtr(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
    IntrusivePtr(T *p) : _ptr(p) { // NOLINT(google-explicit-constructor)
        if (_ptr) _ptr->addRef();
    }
    IntrusivePtr(const IntrusivePtr &other) : IntrusivePtr(other._ptr) {}
    template <typename U>
    IntrusivePtr(const IntrusivePtr<U> &other) : IntrusivePtr(other.get()) {} // NOLINT(google-explicit-constructor)
    IntrusivePtr(IntrusivePtr &&other) noexcept : _ptr(std::exchange(other._ptr, nullptr)) {}
    ~IntrusivePtr() {
        if (_ptr) _ptr->release();
    }

    // Takes the new reference before dropping the old one, so assigning an object to itself never frees it.
    IntrusivePtr &operator=(T *p) {
        if (p) p->addRef();
        T *old = _ptr;
        _ptr = p;
        if (old) old->release();
        return *this;
    }
    IntrusivePtr &operator=(const IntrusivePtr &other) { return *this = other._ptr; }
    IntrusivePtr &operator=(IntrusivePtr &&other) noexcept {
        if (this != &other) {
            T *old = _ptr;
            _ptr = std::exchange(other._ptr, nullptr);
            if (old) old->release();
        }
        return *this;
    }
    IntrusivePtr &operator=(std::nullptr_t) { return *this = static_cast<T *>(nullptr); }

    void reset() { *this = nullptr; }
    T *get() const { return _ptr; }
    T &operator*() const { return *_ptr; }
    T *operator->() const { return _ptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    operator T *() const { return _ptr; } // NOLINT(google-explicit-constructor)

private:
    T *_ptr{nullptr};
};

} // namespace qz
