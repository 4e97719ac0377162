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

// Deletes a native object of type T that a holder was given as `void *`.
template <typename T>
void deleteAs(void *pointer) {
    delete static_cast<T *>(pointer);
}

// The holders below depend on the native type only through data (its type identity, how it is deleted): one
// holder class serves every bound type, so that the bindings do not make a holder type, with its virtual
// functions, for each of their hundreds of classes.

// Shared ownership of a value record.
class SharedPtrPrivateObject final : public PrivateObjectBase {
public:
    template <typename T>
    explicit SharedPtrPrivateObject(std::shared_ptr<T> pointer)
        : _pointer(std::move(pointer)), _type(&typeid(T)), _const(std::is_const_v<T>) {}
    // A shared pointer whose type was erased already (it points at a `type`, read-only when `isConst`).
    SharedPtrPrivateObject(std::shared_ptr<const void> pointer, const std::type_info &type, bool isConst)
        : _pointer(std::move(pointer)), _type(&type), _const(isConst) {}
    const char *typeName() const override { return _type->name(); }
    void *rawPointer() const override { return const_cast<void *>(_pointer.get()); }
    bool isSharedPtr() const override { return true; }
    // The shared pointer as a T, when the holder was made for T (a holder of a T read-only gives no non-const
    // T); null otherwise.
    template <typename T>
    std::shared_ptr<T> sharedPointer() const {
        using M = std::remove_const_t<T>;
        if (*_type != typeid(M) || (_const && !std::is_const_v<T>)) return nullptr;
        return std::const_pointer_cast<T>(std::static_pointer_cast<const M>(_pointer));
    }

private:
    std::shared_ptr<const void> _pointer;
    const std::type_info *_type;
    bool _const;
};

// A plain pointer; the native object is deleted with the holder only once the collector was granted ownership.
class RawRefPrivateObject final : public PrivateObjectBase {
public:
    template <typename T>
    explicit RawRefPrivateObject(T *pointer)
        : _pointer(const_cast<std::remove_const_t<T> *>(pointer)), _type(&typeid(T)), _delete(&deleteAs<T>) {}
    // A native object whose type was erased already: a `type`, deleted by `destroy` once the collector owns it.
    RawRefPrivateObject(void *pointer, const std::type_info &type, void (*destroy)(void *))
        : _pointer(pointer), _type(&type), _delete(destroy) {}
    ~RawRefPrivateObject() override {
        if (_deleteOnCollect) _delete(_pointer);
        _pointer = nullptr;
    }
    const char *typeName() const override { return _type->name(); }
    void *rawPointer() const override { return _pointer; }
    void grantCollectorOwnership() override { _deleteOnCollect = true; }
    // Another owner took the native object: the holder becomes a view.
    void revokeCollectorOwnership() { _deleteOnCollect = false; }
    // Whether the holder was made for a native object of `type`, deleted by `destroy`.
    bool holds(const std::type_info &type, void (*destroy)(void *)) const { return *_type == type && _delete == destroy; }
    // The holder takes another native object of its type: the one it held goes first when the collector owned
    // it (the owner then owns the new one too). The script object's map entry follows with
    // Object::followRetargetedNative.
    void retarget(void *pointer) {
        if (_deleteOnCollect) _delete(_pointer);
        _pointer = pointer;
    }
    bool deletesOnCollect() const { return _deleteOnCollect; }

private:
    void *_pointer;
    const std::type_info *_type;
    void (*_delete)(void *);
    bool _deleteOnCollect{false};
};

namespace internal {
template <typename T>
concept KeepsScriptObject = requires(T *t) { t->setScriptObject(nullptr); };
} // namespace internal

// One counted reference on a qz::RefCounted engine object, held while the script object lives.
class QZIntrusivePtrPrivateObject final : public PrivateObjectBase {
public:
    template <typename T>
    explicit QZIntrusivePtrPrivateObject(T *pointer)
        : _pointer(const_cast<std::remove_const_t<T> *>(pointer)), _counted(pointer), _type(&typeid(T)) {
        if constexpr (internal::KeepsScriptObject<T>) _forgetScriptObject = &forgetScriptObject<T>;
        if (_counted) qz::takeReference(_counted);
    }
    ~QZIntrusivePtrPrivateObject() override {
        if (!_counted) return;
        // Objects that point back at their script object must not keep a pointer to a dying one.
        if (_forgetScriptObject) _forgetScriptObject(_pointer);
        qz::dropReference(_counted);
        _pointer = nullptr;
        _counted = nullptr;
    }
    const char *typeName() const override { return _type->name(); }
    void *rawPointer() const override { return _pointer; }
    bool isIntrusivePtr() const override { return true; }

private:
    template <typename T>
    static void forgetScriptObject(void *pointer) {
        static_cast<T *>(pointer)->setScriptObject(nullptr);
    }
    void *_pointer;
    const qz::RefCounted *_counted;
    const std::type_info *_type;
    void (*_forgetScriptObject)(void *){nullptr};
};

template <typename T>
PrivateObjectBase *shared_private_object(std::shared_ptr<T> pointer) {
    return new SharedPtrPrivateObject(std::move(pointer));
}

template <typename T, typename... Args>
PrivateObjectBase *make_shared_private_object(Args &&...args) {
    return new SharedPtrPrivateObject(std::make_shared<T>(std::forward<Args>(args)...));
}

template <typename T>
PrivateObjectBase *rawref_private_object(T *pointer) {
    return new RawRefPrivateObject(pointer);
}

template <typename T>
PrivateObjectBase *intrusive_private_object(T *pointer) {
    return new QZIntrusivePtrPrivateObject(pointer);
}

} // namespace se
