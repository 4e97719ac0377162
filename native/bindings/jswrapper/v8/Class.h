#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <v8.h>

#include "bindings/jswrapper/v8/ArgumentVectorPool.h"
#include "bindings/jswrapper/v8/Object.h"
#include "bindings/jswrapper/v8/Value.h"

namespace se {

// What a native callback receives: the receiver, the arguments, the return value and the data pointer the
// member was bound with.
class CallState final {
public:
    CallState(Object *thisObject, ValueArray *args, void *data = nullptr)
        : _thisObject(thisObject), _args(args), _data(data) {
        if (_thisObject) _thisObject->incRef();
    }
    ~CallState() {
        if (_thisObject) _thisObject->decRef();
    }
    CallState(const CallState &) = delete;
    CallState &operator=(const CallState &) = delete;

    Object *thisObject() const { return _thisObject; }
    template <typename T>
    T *nativeThis() const { return _thisObject ? static_cast<T *>(_thisObject->nativePointer()) : nullptr; }
    const ValueArray &args() const { return _args ? *_args : EmptyValueArray; }
    size_t argc() const { return _args ? _args->size() : 0; }
    Value &rval() { return _rval; }
    void *data() const { return _data; }

private:
    Object *_thisObject;
    ValueArray *_args;
    void *_data;
    Value _rval;
};

using NativeFunction = bool (*)(CallState &);

// The description of one bound member, carried in its function template's data slot so that one generic V8
// callback per member kind serves every member. The binding kit fills `native` (and `invoker` when it keeps a
// type-erased native entry point of its own); failures are reported with `name`, `unit` and `line`.
struct BoundMember {
    const char *name{nullptr};
    const char *unit{nullptr};
    int line{0};
    NativeFunction native{nullptr};
    const void *invoker{nullptr};
    void *userData{nullptr};
};

// The extra description of a bound constructor.
struct BoundConstructor {
    BoundMember member;
    class ScriptClass *cls{nullptr};
    Object::FinalizeCallback finalizer{nullptr};
};

class ScriptClass final {
public:
    static ScriptClass *create(const char *name, Object *nameSpace, Object *parentProto,
                               v8::FunctionCallback ctor, void *data = nullptr);
    static ScriptClass *createNested(const std::vector<std::string> &path, Object *nameSpace, Object *parentProto,
                                     v8::FunctionCallback ctor, void *data = nullptr);

    bool setFinalizer(Object::FinalizeCallback finalizer);
    bool addMethod(const char *name, v8::FunctionCallback callback, void *data = nullptr);
    bool addAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter,
                     void *data = nullptr);
    bool addAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter, void *getterData,
                     void *setterData);
    bool addStaticMethod(const char *name, v8::FunctionCallback callback, void *data = nullptr);
    bool addStaticAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter,
                           void *data = nullptr);
    bool addStaticValue(const char *name, const Value &value, int attributes = 0);

    // Members described by a BoundMember: the generic callbacks of their kind, with the description as data.
    bool addMethod(const BoundMember *member);
    bool addStaticMethod(const BoundMember *member);
    bool addAccessor(const char *name, const BoundMember *getter, const BoundMember *setter);

    bool install();

    const std::string &name() const { return _name; }
    Object *prototypeObject() const { return _proto; }
    Object *parentPrototype() const { return _parentProto; }
    Object *nameSpace() const { return _nameSpace; }
    Object::FinalizeCallback finalizer() const { return _finalizer; }
    v8::Local<v8::FunctionTemplate> functionTemplate() const;

    // The _ctor hook: looked up once per class on the first native construction.
    bool ctorLookedUp() const { return _ctorLookedUp; }
    Object *ctorFunction() const { return _ctor; }
    void rememberCtorFunction(Object *ctor);

    static void cleanup();
    static const std::vector<ScriptClass *> &allClasses();

private:
    ScriptClass() = default;
    ~ScriptClass() = default;
    struct PendingStaticValue {
        std::string name;
        Value value;
        int attributes;
    };

    std::string _name;
    Object *_nameSpace{nullptr};
    Object *_parentProto{nullptr};
    Object *_proto{nullptr};
    bool _ctorLookedUp{false};
    Object *_ctor{nullptr};
    v8::FunctionCallback _ctorCallback{nullptr};
    v8::Persistent<v8::FunctionTemplate> _template;
    Object::FinalizeCallback _finalizer{nullptr};
    uint32_t _generation{0};
    std::vector<PendingStaticValue> _staticObjects; // templates take only primitives: objects go on at install
};

// The call wrappers: every native function, accessor half, constructor and finalizer that script can reach
// runs through one of these. A false result writes "[ERROR] Failed to invoke <name>" and nothing is thrown.
// The function, getter and setter wrappers are inline below (they run for every bound call).
void callNativeConstructor(const v8::FunctionCallbackInfo<v8::Value> &info, NativeFunction fn,
                           Object::FinalizeCallback finalizer, ScriptClass *cls, const char *name,
                           void *data = nullptr);
void callNativeFinalizer(Object *object, NativeFunction fn, const char *name, void *data = nullptr);

// Generic callbacks for members bound with a BoundMember (or BoundConstructor) as their data.
void boundFunctionCallback(const v8::FunctionCallbackInfo<v8::Value> &info);
void boundGetterCallback(const v8::FunctionCallbackInfo<v8::Value> &info);
void boundSetterCallback(const v8::FunctionCallbackInfo<v8::Value> &info);
void boundConstructorCallback(const v8::FunctionCallbackInfo<v8::Value> &info);
// Reads the BoundMember that a member's template carried (for finalizers, the caller passes it directly).
const BoundMember *boundMemberOf(const v8::FunctionCallbackInfo<v8::Value> &info);

// Failure reports of the bindings, with the unit path, line and bound name as arguments.
[[gnu::cold]] void reportInvokeFailure(const char *name);
// "[SE_ERROR]" " (%s, %d): wrong number of arguments: %d, was expecting %d"
void reportArgumentCount(const char *unit, int line, size_t given, size_t expected);
// "[SE_ERROR]" " (%s, %d): wrong number of arguments: %d"
void reportArgumentCount(const char *unit, int line, size_t given);
// "[SE_ERROR]" " (%s, %d): <message>"
void reportTagged(const char *unit, int line, const char *message);
// "jsb: ERROR: File %s: Line: %d, Function: %s\n" then the reason, when the level admits errors.
void reportAtSource(const char *unit, int line, const char *function, const char *reason);

namespace internal {

// Receiver maps already seen to give objects with exactly one internal field that V8 reads at the plain
// object offset. A map fixes an object's layout, so a receiver whose map is listed is read without asking V8
// for its field count (an out-of-line call on every bound call). Only a collection moves or frees maps:
// the list is emptied at the start of every collection and with every new isolate.
struct LinkedMapCache {
    static constexpr size_t kSize = 8;
    static inline v8::internal::Address maps[kSize] = {};
    static size_t slotOf(v8::internal::Address map) { return (map >> 5) & (kSize - 1); }
    static void clear() {
        for (v8::internal::Address &m : maps) m = 0;
    }
};

inline v8::internal::Address mapOf(v8::Local<v8::Object> object) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*object);
    v8::internal::Address map = I::ReadTaggedPointerField(raw, I::kHeapObjectMapOffset);
#ifdef V8_MAP_PACKING
    map = I::UnpackMapWord(map);
#endif
    return map;
}

// The linked pointer of a receiver whose map is known, read as V8's own inline accessor reads it.
inline void *firstFieldOf(v8::Local<v8::Object> object) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*object);
    int offset = I::kJSObjectHeaderSize;
#ifdef V8_SANDBOXED_EXTERNAL_POINTERS
    offset += I::kEmbedderDataSlotRawPayloadOffset;
#endif
    v8::internal::Isolate *isolate = I::GetIsolateForSandbox(raw);
    return reinterpret_cast<void *>(
        I::ReadExternalPointerField(isolate, raw, offset, v8::internal::kEmbedderDataSlotPayloadTag));
}

// The full tests (field count through V8); they enter the map when its objects have one plain internal field.
bool hasOneInternalFieldSlow(v8::Local<v8::Object> object);
Object *linkedObjectSlow(v8::Local<v8::Object> object);

inline bool hasOneInternalField(v8::Local<v8::Object> object) {
    const v8::internal::Address map = mapOf(object);
    return LinkedMapCache::maps[LinkedMapCache::slotOf(map)] == map || hasOneInternalFieldSlow(object);
}

// The se::Object linked in a script object's single internal field, or null.
inline Object *linkedObjectOf(v8::Local<v8::Object> object) {
    if (object.IsEmpty()) return nullptr;
    const v8::internal::Address map = mapOf(object);
    if (LinkedMapCache::maps[LinkedMapCache::slotOf(map)] != map) return linkedObjectSlow(object);
    void *linked = firstFieldOf(object);
    // A field never written holds a tagged value (odd); linked objects are stored as aligned pointers.
    if ((reinterpret_cast<uintptr_t>(linked) & 1U) != 0) return nullptr;
    return static_cast<Object *>(linked);
}

inline Object *thisObjectOf(v8::Isolate * /*isolate*/, v8::Local<v8::Object> receiver) {
    return linkedObjectOf(receiver);
}

void collectArgumentSlow(v8::Isolate *isolate, v8::Local<v8::Value> arg, Value &slot);

// Numbers are the common case: small integers are read from the handle itself, other numbers with one call.
inline void collectArgument(v8::Isolate *isolate, v8::Local<v8::Value> arg, Value &slot) {
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*arg);
    if (!I::HasHeapObjectTag(raw)) {
        slot.assignDouble(static_cast<double>(I::SmiValue(raw)));
    } else if (arg->IsNumber()) {
        slot.assignDouble(arg.As<v8::Number>()->Value());
    } else {
        collectArgumentSlow(isolate, arg, slot);
    }
}

inline void collectArguments(const v8::FunctionCallbackInfo<v8::Value> &info, ValueArray &out) {
    const int n = info.Length();
    for (int i = 0; i < n; ++i) {
        collectArgument(info.GetIsolate(), info[i], out[static_cast<size_t>(i)]);
    }
}

void *dataOf(const v8::FunctionCallbackInfo<v8::Value> &info);

} // namespace internal

// The wrappers' bodies, for any callable taking the CallState (the binding kit passes its bodies directly, so
// that they inline).
template <typename Fn>
[[gnu::always_inline]] inline void callNativeFunctionWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                          const char *name, void *data) {
    // V8 runs every API callback inside a handle scope of its own; the handles made here die with it.
    const int argc = info.Length();
    ArgumentVectorPool::Lease lease(static_cast<uint32_t>(argc));
    if (argc > 0) internal::collectArguments(info, lease.vector());
    CallState state(internal::linkedObjectOf(info.This()), &lease.vector(), data);
    if (!fn(state)) reportInvokeFailure(name);
    internal::storeReturnValue(state.rval(), info.GetReturnValue());
}

template <typename Fn>
[[gnu::always_inline]] inline void callNativeGetterWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                        const char *name, void *data) {
    CallState state(internal::linkedObjectOf(info.This()), nullptr, data);
    if (!fn(state)) reportInvokeFailure(name);
    internal::storeReturnValue(state.rval(), info.GetReturnValue());
}

template <typename Fn>
[[gnu::always_inline]] inline void callNativeSetterWith(const v8::FunctionCallbackInfo<v8::Value> &info, Fn &&fn,
                                                        const char *name, void *data) {
    ArgumentVectorPool::Lease lease(1);
    Value &slot = lease.vector()[0];
    if (info.Length() > 0) {
        internal::collectArgument(info.GetIsolate(), info[0], slot);
    } else {
        slot.assignUndefined();
    }
    CallState state(internal::linkedObjectOf(info.This()), &lease.vector(), data);
    if (!fn(state)) reportInvokeFailure(name);
}

inline void callNativeFunction(const v8::FunctionCallbackInfo<v8::Value> &info, NativeFunction fn, const char *name,
                               void *data = nullptr) {
    callNativeFunctionWith(info, fn, name, data);
}

inline void callNativeGetter(const v8::FunctionCallbackInfo<v8::Value> &info, NativeFunction fn, const char *name,
                             void *data = nullptr) {
    callNativeGetterWith(info, fn, name, data);
}

inline void callNativeSetter(const v8::FunctionCallbackInfo<v8::Value> &info, NativeFunction fn, const char *name,
                             void *data = nullptr) {
    callNativeSetterWith(info, fn, name, data);
}

} // namespace se
