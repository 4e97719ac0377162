#pragma once

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/RefCounted.h"
#include "base/SmallBlockPool.h"

namespace se {

// Holder of the native object behind a script object; its kind decides who owns the native object.
class PrivateObjectBase {
public:
    virtual ~PrivateObjectBase() = default;
    virtual const char *typeName() const = 0;
    virtual void *rawPointer() const = 0;
    virtual void grantCollectorOwnership() {}
    virtual void grantCollectorOwnershipIfAllowed() { grantCollectorOwnership(); }
    virtual bool isSharedPtr() const { return false; }
    virtual bool isIntrusivePtr() const { return false; }

    // One is made and dropped for every bound object: from the small-block pool, not the system allocator.
    static void *operator new(size_t size) { return qz::SmallBlockPool::allocate(size); }
    static void operator delete(void *block, size_t size) noexcept { qz::SmallBlockPool::deallocate(block, size); }
};

template <typename T>
class TypedPrivateObject : public PrivateObjectBase {
public:
    const char *typeName() const override { return typeid(T).name(); }
};

// Shared ownership of a value record.
template <typename T>
class SharedPtrPrivateObject final : public TypedPrivateObject<T> {
public:
    explicit SharedPtrPrivateObject(std::shared_ptr<T> pointer) : _pointer(std::move(pointer)) {}
    void *rawPointer() const override { return const_cast<std::remove_const_t<T> *>(_pointer.get()); }
    bool isSharedPtr() const override { return true; }
    const std::shared_ptr<T> &sharedPointer() const { return _pointer; }

private:
    std::shared_ptr<T> _pointer;
};

// A plain pointer; the native object is deleted with the holder only once the collector was granted ownership.
template <typename T>
class RawRefPrivateObject final : public TypedPrivateObject<T> {
public:
    explicit RawRefPrivateObject(T *pointer) : _pointer(pointer) {}
    ~RawRefPrivateObject() override {
        if (_deleteOnCollect) {
            delete _pointer;
        }
        _pointer = nullptr;
    }
    void *rawPointer() const override { return const_cast<std::remove_const_t<T> *>(_pointer); }
    void grantCollectorOwnership() override { _deleteOnCollect = true; }
    bool deletesOnCollect() const { return _deleteOnCollect; }

private:
    T *_pointer;
    bool _deleteOnCollect{false};
};

namespace internal {
template <typename T>
concept KeepsScriptObject = requires(T *t) { t->setScriptObject(nullptr); };
} // namespace internal

// One counted reference on a qz::RefCounted engine object, held while the script object lives.
template <typename T>
class QZIntrusivePtrPrivateObject final : public TypedPrivateObject<T> {
public:
    explicit QZIntrusivePtrPrivateObject(T *pointer) : _pointer(pointer) {
        if (_pointer) qz::takeReference(_pointer);
    }
    ~QZIntrusivePtrPrivateObject() override {
        if (!_pointer) return;
        // Objects that point back at their script object must not keep a pointer to a dying one.
        if constexpr (internal::KeepsScriptObject<T>) {
            _pointer->setScriptObject(nullptr);
        }
        qz::dropReference(_pointer);
        _pointer = nullptr;
    }
    void *rawPointer() const override { return const_cast<std::remove_const_t<T> *>(_pointer); }
    bool isIntrusivePtr() const override { return true; }

private:
    T *_pointer;
};

template <typename T>
PrivateObjectBase *shared_private_object(std::shared_ptr<T> pointer) {
    return new SharedPtrPrivateObject<T>(std::move(pointer));
}

template <typename T, typename... Args>
PrivateObjectBase *make_shared_private_object(Args &&...args) {
    return new SharedPtrPrivateObject<T>(std::make_shared<T>(std::forward<Args>(args)...));
}

template <typename T>
PrivateObjectBase *rawref_private_object(T *pointer) {
    return new RawRefPrivateObject<T>(pointer);
}

template <typename T>
PrivateObjectBase *intrusive_private_object(T *pointer) {
    return new QZIntrusivePtrPrivateObject<T>(pointer);
}

} // namespace se
