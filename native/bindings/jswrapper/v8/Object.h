#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <v8.h>

#include "base/SmallBlockPool.h"
#include "bindings/jswrapper/v8/RefCounter.h"
#include "bindings/jswrapper/v8/Value.h"

namespace se {

class ScriptClass;
class PrivateObjectBase;

// Native handle of one script object. The persistent handle is weak unless rooted; an object of a native class
// is told when the collector takes its script object, and then runs its finalizer and drops the script side's
// reference. Each object remembers the virtual machine generation it was made in: after a restart it reads as
// empty and never hands its handle to the new isolate.
class Object final : public RefCounter {
public:
    enum class TypedArrayType {
        NONE = 0,
        INT8 = 1,
        INT16 = 2,
        INT32 = 3,
        UINT8 = 4,
        UINT8_CLAMPED = 5,
        UINT16 = 6,
        UINT32 = 7,
        FLOAT32 = 8,
        FLOAT64 = 9,
    };

    using FinalizeCallback = void (*)(Object *);
    using BufferFreeCallback = void (*)(void *contents, size_t byteLength, void *userData);

    static constexpr uint16_t kWrapperClassId = 0x1234;

    // Creation. Class-less objects belong to the caller (one reference); an object with a class belongs to the
    // script side, which drops its reference when the script object is collected or at tear-down.
    static Object *wrapHandle(ScriptClass *cls, v8::Local<v8::Object> object);
    static Object *newPlainObject();
    static Object *newArray(uint32_t length);
    static Object *newInstanceOfClass(ScriptClass *cls);
    static Object *newArrayBuffer(const void *data, size_t byteLength);
    // V8 calls the free callback when the buffer dies, possibly on one of its own threads.
    static Object *newExternalArrayBuffer(void *contents, size_t byteLength, BufferFreeCallback freeCallback,
                                          void *userData);
    static Object *createTypedArray(TypedArrayType type, const void *data, size_t byteLength);
    static Object *createTypedArrayOverBuffer(TypedArrayType type, Object *arrayBuffer, size_t byteOffset,
                                              size_t byteLength);
    static Object *proxyTarget(Object *proxy);
    static Object *parseJson(const std::string &json);
    static Object *parseJsonUtf16(std::u16string &&json);
    // Any JSON value (objects, arrays, strings, numbers, booleans, null); false when the text does not parse.
    static bool parseJsonValue(const char16_t *text, size_t length, Value *out);

    // Properties, elements and tests.
    // Names are whole texts: a name read from script may hold zero characters.
    bool readProperty(std::string_view name, Value *out, bool useInternedName = true) const;
    bool readPropertyByText(std::string_view name, Value *out) const { return readProperty(name, out, false); }
    bool writeProperty(std::string_view name, const Value &value);
    // `declared`: what the definer declares the function (or the accessor) takes and gives, for the reference of
    // the script API (the binding kit's signature; opaque here, as MemberRecord::declared is). It is kept on the
    // function itself (on the getter, or the setter alone, of an accessor), where declaredOf finds it; no call
    // reads it.
    bool attachFunction(const char *name, v8::FunctionCallback callback, void *data = nullptr,
                        const void *declared = nullptr);
    bool attachAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter,
                        void *data = nullptr, const void *declared = nullptr);
    // The declaration attachFunction or attachAccessor kept on `function`; null for any other value.
    static const void *declaredOf(v8::Local<v8::Value> function);
    bool ownPropertyNames(std::vector<std::string> *out) const;
    bool elementAt(uint32_t index, Value *out) const;
    bool setElementAt(uint32_t index, const Value &value);
    bool arrayLength(uint32_t *out) const;
    bool arrayBufferData(uint8_t **data, size_t *byteLength = nullptr) const;
    bool typedArrayData(uint8_t **data, size_t *byteLength = nullptr) const;
    // The bytes of a typed array's or a DataView's view.
    bool arrayBufferViewData(uint8_t **data, size_t *byteLength = nullptr) const;
    TypedArrayType typedArrayType() const;
    bool isArray() const;
    bool isArrayBuffer() const;
    bool isTypedArray() const;
    bool isArrayBufferView() const; // a typed array or a DataView
    bool isCallable() const;
    bool isProxy() const;
    bool invoke(Object *receiver, const ValueArray &args, Value *result = nullptr) const;
    static bool keepAliveWith(Object *owner, Object *target);
    // Keeps `target` alive for as long as `owner` lives, through a hidden property of the owner's script object.
    static bool tieLifetime(Object *owner, Object *target);
    // Keeps any number of targets alive for as long as `owner` lives (each once, however often it is kept), until
    // it is released: for native objects that the owner's native object remembers by plain pointer.
    static bool keepAlive(Object *owner, Object *target);
    static bool releaseKept(Object *owner, Object *target);
    // The object whose lifetime tieLifetime tied this one to (a view's owner), or null. Calls nothing in the
    // script engine (no collection can run), so that the wrapper map can be walked with it.
    Object *tiedOwner() const;

    // Rooting, private data and life.
    void addRoot();
    void removeRoot();
    uint32_t rootCount() const { return _rootCount; }
    bool isRooted() const { return _rootCount > 0; }
    void attachPrivateObject(PrivateObjectBase *privateObject);
    // The private object was pointed at another native object (RawRefPrivateObject::retarget): the native-pointer
    // map follows it. The script object is linked already; V8 is not touched.
    void followRetargetedNative();
    PrivateObjectBase *privateObject() const { return _privateObject; }
    // The native object's address, for identity only: se::nativeOf (Class.h) is the one way to use it as a T.
    void *nativePointer() const { return _nativePointer; }
    void setFinalizeCallback(FinalizeCallback callback) { _finalizeCallback = callback; }
    FinalizeCallback finalizeCallback() const { return _finalizeCallback; }
    ScriptClass *scriptClass() const { return _class; }
    void setUnmapOnCollect(bool unmap) { _unmapOnCollect = unmap; }
    bool unmapOnCollect() const { return _unmapOnCollect; }
    static void onCollected(Object *object);
    // Cuts the script object off its native object for good, because what it wrapped can no longer be used: it
    // leaves the pointer map and loses its private object, which is left alone (neither deleted nor released, so
    // that nothing runs against a backend that is gone). Its members then fail with `reason`, a fixed text.
    void retire(const char *reason);
    const char *retiredReason() const { return _retiredReason; }

    // The local handle; empty when the script object was collected or belongs to an earlier virtual machine.
    v8::Local<v8::Object> handle() const;
    // V8's identity hash of the script object: one number for one object however many wrappers it has, read
    // inside a handle scope of its own (0 when the handle is empty).
    int identityHash() const;
    // Whether this and `other` wrap one script object.
    bool isSameScriptObject(const Object *other) const;
    bool isEmpty() const { return !isLive(); }
    uint32_t generation() const { return _generation; }

    // Called by the script engine: the isolate and generation at set-up, null at tear-down.
    static void setIsolate(v8::Isolate *isolate, uint32_t generation);
    static v8::Isolate *isolate() { return s_isolate; }
    static bool isolateUsable() { return s_isolateUsable; }
    static uint32_t currentGeneration() { return s_generation; }
    static void cleanupVisit();

    // Finalizers that ran since process start (collection and tear-down visit together); for diagnostics.
    static uint64_t finalizedCount();

    // One is made and dropped for every bound object: from the small-block pool, not the system allocator.
    static void *operator new(size_t size) { return qz::SmallBlockPool::allocate(size); }
    static void operator delete(void *block, size_t size) noexcept { qz::SmallBlockPool::deallocate(block, size); }

private:
    Object();
    ~Object() override;

    bool isLive() const { return s_isolateUsable && _generation == s_generation && !_handle.IsEmpty(); }
    bool viewData(bool typedArraysOnly, uint8_t **data, size_t *byteLength) const;
    bool ownsHandle() const { return s_isolateUsable && _generation == s_generation; }
    void makeWeak();
    void forgetHandle();
    void runFinalizer();
    static void weakFirstPass(const v8::WeakCallbackInfo<Object> &info);
    static void weakSecondPass(const v8::WeakCallbackInfo<Object> &info);

    ScriptClass *_class{nullptr};
    // Weak-handle record.
    int32_t _strongCount{0};
    v8::Persistent<v8::Object> _handle; // not reset by its destructor: disposal is explicit and generation-checked
    FinalizeCallback _collectedCallback{nullptr};
    Object *_owner{nullptr};
    bool _notify{false};

    uint32_t _rootCount{0};
    PrivateObjectBase *_privateObject{nullptr};
    void *_nativePointer{nullptr};
    FinalizeCallback _finalizeCallback{nullptr};
    bool _unmapOnCollect{true};
    uint32_t _generation{0};
    const char *_retiredReason{nullptr};
    // What tieLifetime keeps alive for this object, referenced so that the pointer stays good until this object goes.
    Object *_tiedTo{nullptr};

    static v8::Isolate *s_isolate;
    static bool s_isolateUsable;
    static uint32_t s_generation;

    friend class ScriptEngine;
};

// Roots one object for its lifetime and drops one reference at its end; adopts a reference the caller owns.
class ScopedObjectRoot final {
public:
    explicit ScopedObjectRoot(Object *object = nullptr);
    ~ScopedObjectRoot();
    ScopedObjectRoot(const ScopedObjectRoot &) = delete;
    ScopedObjectRoot &operator=(const ScopedObjectRoot &) = delete;
    Object *get() const { return _object; }
    Object *operator->() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }

private:
    Object *_object;
};

// A V8 handle scope on the current isolate, for native code that works with objects outside a callback.
class ScopedHandleScope final {
public:
    ScopedHandleScope() : _scope(v8::Isolate::GetCurrent()) {}

private:
    v8::HandleScope _scope;
};

// Native-memory array buffers held in an owner's slot: rooted while the slot holds them, detached on release
// so that script cannot reach the owner's memory once the owner is gone.
void newRootedExternalArrayBuffer(Object **slot, void *memory, uint32_t byteLength);
void releaseRootedObject(Object **slot);

// Watches an object's script object without keeping it alive: `get` gives the object while its script object
// lives, in the isolate it was watched in, and null once the collector took it or the isolate is gone.
class WeakObjectRef {
public:
    WeakObjectRef() = default;
    ~WeakObjectRef();
    WeakObjectRef(const WeakObjectRef &) = delete;
    WeakObjectRef &operator=(const WeakObjectRef &) = delete;
    // Starts watching `object` (once; an object without script object is not watched).
    void watch(Object *object);
    Object *get() const;

private:
    Object *_object{nullptr};
    v8::Global<v8::Object> *_handle{nullptr};
    uint32_t _generation{0};
};

namespace internal {

// Owns one UTF-16 string handed to V8 without a copy.
class ExternalStringResource final : public v8::String::ExternalStringResource {
public:
    explicit ExternalStringResource(std::u16string &&text) : _text(std::move(text)) {}
    ~ExternalStringResource() override = default;
    bool IsCacheable() const override { return true; }
    void Dispose() override { delete this; }
    void Lock() const override {}
    void Unlock() const override {}
    const uint16_t *data() const override { return reinterpret_cast<const uint16_t *>(_text.data()); }
    size_t length() const override { return _text.size(); }

private:
    std::u16string _text;
};

} // namespace internal

} // namespace se
