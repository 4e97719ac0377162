#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <v8.h>

#include "bindings/jswrapper/ClassRegistry.h"
#include "bindings/jswrapper/v8/ArgumentVectorPool.h"
#include "bindings/jswrapper/v8/Object.h"
#include "bindings/jswrapper/v8/Value.h"

namespace se {

// The V8 callback type of a bound function or accessor half, and what it receives. Bindings name these rather than
// V8's own types.
using CallbackInfo = v8::FunctionCallbackInfo<v8::Value>;
using NativeCallback = v8::FunctionCallback;

class CallState;

namespace internal {
// Argument i of a call when it is a number: small integers are read from the handle itself, other numbers with one
// call; false for any other kind (and for an index past the call's arguments, which reads as undefined).
[[gnu::always_inline]] inline bool numberArgument(const CallbackInfo &info, int i, double *out) {
    using I = v8::internal::Internals;
    v8::Local<v8::Value> arg = info[i];
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*arg);
    if (!I::HasHeapObjectTag(raw)) {
        *out = static_cast<double>(I::SmiValue(raw));
        return true;
    }
    if (!arg->IsNumber()) return false;
    *out = arg.As<v8::Number>()->Value();
    return true;
}

// Argument i of a call that has it, when it is not a small integer: out of line, so that the loop below keeps no
// value alive across a call.
[[gnu::noinline]] void collectHeapArgument(const CallbackInfo &info, int i, Value &slot);

// The `n` (> 0) arguments of a call into `out`, which holds n values. V8 lays a call's arguments out one after
// another from the first: small integers are read from there in one pass, with the count tested once.
[[gnu::always_inline]] inline void collectGivenArguments(const CallbackInfo &info, int n, ValueArray &out) {
    using I = v8::internal::Internals;
    const auto *given = reinterpret_cast<const v8::internal::Address *>(*info[0]);
    Value *slot = out.data();
    int i = 0;
    do {
        const v8::internal::Address raw = given[i];
        if (I::HasHeapObjectTag(raw) || !slot[i].isNumber()) [[unlikely]] {
            collectHeapArgument(info, i, slot[i]);
        } else {
            slot[i].assignDouble(static_cast<double>(I::SmiValue(raw)));
        }
    } while (++i < n);
}
} // namespace internal

// One argument of a call, as the native asks for it. In a native inlined into a method's thin callback a number
// given by script is read from the call itself; any other read (and every read of a native compiled out of line)
// reads the converted value in the call's vector (CallArguments), so that every read gives what that value gives.
class CallArgument final {
public:
    CallArgument(const CallState *state, size_t index) : _state(state), _index(index) {}

    // The converted value, for everything that takes a se::Value.
    const Value &value() const;
    operator const Value &() const { return value(); } // NOLINT(google-explicit-constructor)

    Value::Type type() const { return value().type(); }
    bool isUndefined() const { return value().isUndefined(); }
    bool isNull() const { return value().isNull(); }
    bool isNullOrUndefined() const { return value().isNullOrUndefined(); }
    bool isNumber() const {
        double d = 0;
        return readNumber(&d) || value().isNumber();
    }
    bool isBoolean() const { return value().isBoolean(); }
    bool isString() const { return value().isString(); }
    bool isObject() const { return value().isObject(); }
    bool isBigInt() const { return value().isBigInt(); }
    bool isAutoRooted() const { return value().isAutoRooted(); }

    bool asBoolean() const { return value().asBoolean(); }
    Object *asObject() const { return value().asObject(); }
    const std::string &asString() const { return value().asString(); }
    double asDouble() const;
    float asFloat() const { return static_cast<float>(asDouble()); }
    int32_t asInt32() const { return value().asInt32(); }
    int64_t asInt64() const { return value().asInt64(); }
    int64_t asUnsigned() const { return value().asUnsigned(); }
    std::string asText() const { return value().asText(); }

private:
    // The number itself when script gave one and the native is inlined into a method's thin callback; false
    // otherwise.
    bool readNumber(double *out) const;
    // The same for a small integer, which is read from the handle itself: the common case, kept small enough to
    // inline into every native.
    bool readSmallInteger(double *out) const;
    // Any other argument of a call from script read as a number, as its converted value reads (the call and index
    // passed as they are, so that no argument object is made for the call and the state stays in its callback).
    [[gnu::noinline]] static double numberOf(const CallbackInfo &call, size_t index);

    const CallState *_state;
    size_t _index;
};

// The arguments of a call. Indexing gives each argument as the native reads it (CallArgument); the vector itself
// (a se::ValueArray reference, or iterating) holds them all converted, in the call's pooled vector.
class CallArguments final {
public:
    explicit CallArguments(const CallState *state) : _state(state) {}
    size_t size() const;
    bool empty() const { return size() == 0; }
    CallArgument operator[](size_t i) const { return {_state, i}; }
    const ValueArray &values() const;
    operator const ValueArray &() const { return values(); } // NOLINT(google-explicit-constructor)
    ValueArray::const_iterator begin() const { return values().begin(); }
    ValueArray::const_iterator end() const { return values().end(); }

private:
    const CallState *_state;
};

// The value a call gives back: a se::Value whose plain kinds are set here rather than through se::Value, so that no
// call made for them sees the result (or the call state that holds it), which would keep the compiler from knowing
// the state's fields where the native is inlined into its callback.
class CallResult final : public Value {
public:
    CallResult() = default;
    ~CallResult() { releaseHeld(); }
    CallResult(const CallResult &) = delete;
    CallResult &operator=(const CallResult &) = delete;
    using Value::operator=;

    void assignUndefined() {
        releaseHeld();
        _u._bigInt = 0;
        _type = Type::Undefined;
    }
    void assignBoolean(bool v) {
        releaseHeld();
        _u._bigInt = 0;
        _u._boolean = v;
        _type = Type::Boolean;
    }
    void assignDouble(double v) {
        releaseHeld();
        _u._number = v;
        _type = Type::Number;
    }
    SE_NARROW_NUMBER_FORMS

    // Stores the value in V8's return slot: undefined and numbers in line, any other kind through a value of its
    // own. Only the kind is read before the payload (a wider read of fields the native wrote one by one would wait
    // for those writes to reach memory).
    void storeIn(v8::ReturnValue<v8::Value> slot) {
        if (_type == Type::Undefined) {
            slot.SetUndefined();
        } else if (_type == Type::Number) {
            internal::storeNumber(_u._number, slot);
        } else {
            Value held;
            moveHeldTo(held);
            internal::storeReturnValueSlow(held, slot);
        }
    }

private:
    friend class CallState;
    // Moves the value held into `to` (undefined), leaving this one undefined.
    void moveHeldTo(Value &to) {
        to._u = _u;
        to._type = _type;
        to._autoRootUnroot = _autoRootUnroot;
        _u._bigInt = 0;
        _type = Type::Undefined;
        _autoRootUnroot = false;
    }
    // Releases a string or object held, through a value of its own.
    void releaseHeld() {
        if (holdsResource()) [[unlikely]] {
            Value released;
            moveHeldTo(released);
        }
    }
};
static_assert(sizeof(CallResult) == sizeof(Value), "a call's result is a value alone");

// A call from script through a method's thin callback, kept on the callback's stack: its arguments are taken from
// `level` when first read as values, which marks `readsValues`.
struct ScriptCall {
    const CallbackInfo *info;
    ArgumentVectorPool::Level *level;
    std::atomic<bool> *readsValues;
};

// What a native callback receives: the receiver, the arguments, the return value and the data pointer the
// member was bound with. A state made by native code (a constructor, a setter, a finalizer, a test) or by a pooled
// call holds its arguments in a vector. The thin callback of a method (SE_BIND_FUNC) converts them into the vector
// of its pool level only when they are first read as values; a native inlined there reads numbers from V8's call.
class CallState final {
public:
    CallState(Object *thisObject, ValueArray *args, void *data = nullptr)
        : _thisObject(thisObject), _args(args), _call(nullptr), _data(data) {
        if (_thisObject) _thisObject->incRef();
    }
    // A call from script through a method's thin callback: its arguments are `collected` already, or read from
    // `call` when first asked for.
    CallState(Object *thisObject, const ScriptCall *call, ValueArray *collected, void *data)
        : _thisObject(thisObject), _args(collected), _call(call), _data(data) {
        if (_thisObject) _thisObject->incRef();
    }
    ~CallState() {
        if (_thisObject) _thisObject->decRef();
    }
    CallState(const CallState &) = delete;
    CallState &operator=(const CallState &) = delete;

    Object *thisObject() const { return _thisObject; }
    // The native object of the this-object as a T, through the class test of nativeOf (below): null when the
    // this-object has no native object, or (with `foreign` set) when it is an object of another class.
    template <typename T>
    T *nativeThis(bool *foreign = nullptr) const;
    CallArguments args() const { return CallArguments(this); }
    size_t argc() const {
        if (_args) [[likely]] return _args->size();
        return _call ? static_cast<size_t>(_call->info->Length()) : 0;
    }
    CallResult &rval() { return _rval; }
    void *data() const { return _data; }

private:
    friend class CallArgument;
    friend class CallArguments;
    // True where the compiler has proven the state made by the thin callback of a method: in a native inlined
    // there. A native compiled out of line (the copy that a pointer reaches) folds it to false
    // and keeps only the code of reading its vector: every use has a fallback that gives the same value.
    [[gnu::always_inline]] bool knownDirect() const {
        return __builtin_constant_p(_call != nullptr) && _call != nullptr;
    }
    // The arguments as values; those of a call from script are converted into the vector of its level on the
    // first read: in line where the state is known to be the thin callback's, out of line elsewhere (so that a
    // native compiled on its own keeps the short path alone). Neither takes the state's address, so that the
    // state never leaves the callback that made it.
    [[gnu::always_inline]] const ValueArray &values() const {
        if (_args) [[likely]] return *_args;
        _args = knownDirect() ? &collectInLine(*_call) : collectOutOfLine(_call);
        return *_args;
    }
    [[gnu::always_inline]] static ValueArray &collectInLine(const ScriptCall &call) {
        call.readsValues->store(true, std::memory_order_relaxed);
        ValueArray &vector = call.level->vector();
        const int n = call.info->Length();
        if (n > 0) internal::collectGivenArguments(*call.info, n, vector);
        return vector;
    }
    // The same for any state: the empty vector for one made without a call from script.
    [[gnu::noinline]] static const ValueArray *collectOutOfLine(const ScriptCall *call);

    Object *_thisObject;
    mutable const ValueArray *_args;
    // Null for a state made with its arguments in a vector.
    const ScriptCall *_call;
    void *_data;
    CallResult _rval;
};

inline size_t CallArguments::size() const { return _state->argc(); }
[[gnu::always_inline]] inline const ValueArray &CallArguments::values() const { return _state->values(); }
[[gnu::always_inline]] inline const Value &CallArgument::value() const { return _state->values()[_index]; }
[[gnu::always_inline]] inline bool CallArgument::readNumber(double *out) const {
    return _state->knownDirect() && internal::numberArgument(*_state->_call->info, static_cast<int>(_index), out);
}
// A native compiled out of line reads the vector as it is.
[[gnu::always_inline]] inline double CallArgument::asDouble() const {
    if (!_state->knownDirect()) return value().asDouble();
    double d = 0;
    return readSmallInteger(&d) ? d : numberOf(*_state->_call->info, _index);
}
[[gnu::always_inline]] inline bool CallArgument::readSmallInteger(double *out) const {
    using I = v8::internal::Internals;
    v8::Local<v8::Value> arg = (*_state->_call->info)[static_cast<int>(_index)];
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*arg);
    if (I::HasHeapObjectTag(raw)) return false;
    *out = static_cast<double>(I::SmiValue(raw));
    return true;
}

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

// What a class records of each member as it is defined, so that the script API can be listed from the classes
// themselves: the member's script name, its kind, and the argument counts its definition declares.
enum class MemberKind : uint8_t { Constructor, Method, StaticMethod, Accessor, StaticAccessor, StaticValue };
struct MemberRecord {
    std::string name;
    MemberKind kind{MemberKind::Method};
    bool getter{false}; // accessors: which halves exist
    bool setter{false};
    // Ascending; empty when the definition declares none (a plain callback checks its own count, if any).
    std::vector<int> argumentCounts{};
    // What the definer declares the member takes and gives, for the reference (the binding kit's signature);
    // opaque here, and read by no call.
    const void *declared{nullptr};
};

// A script class: its constructor, prototype and statics, made from a V8 function template. Its members are
// collected as they are added and go onto the template when the class is first made in the context: at install,
// or, for a class installed lazily, when a script first reads it from its namespace or native code first needs its
// template or prototype (a native object handed to script, a subclass made, an extension attached).
class ScriptClass final {
public:
    static ScriptClass *create(const char *name, Object *nameSpace, Object *parentProto,
                               v8::FunctionCallback ctor, void *data = nullptr);
    // The same with the parent given as its class (null for none), which need not be made yet.
    static ScriptClass *define(const char *name, Object *nameSpace, ScriptClass *parent, v8::FunctionCallback ctor,
                               void *data = nullptr);
    // A class under the object the path's names before the last lead to from the namespace (an outer class).
    static ScriptClass *defineNested(const std::vector<std::string> &path, Object *nameSpace, ScriptClass *parent,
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

    // Makes the class now and puts its constructor on the namespace object.
    bool install();
    // Puts the class on the namespace object as a property that makes it when first read (the namespace's
    // property order is the same as install's); native code that needs the class makes it at that moment. A class
    // on the global object is installed at once.
    bool installLazily();
    // Makes a class installed lazily now (it stays a lazy property of its namespace until read); true when the
    // class is made. False for a class not installed yet, or when the virtual machine cannot make it.
    bool ensureInstalled();
    bool isInstalled() const { return _proto != nullptr; }
    bool installsLazily() const { return _lazy; }
    // Runs `hook` with the class and its prototype once the class is made: at once when it is.
    using InstalledHook = void (*)(ScriptClass *cls, Object *proto, const void *data);
    void whenInstalled(InstalledHook hook, const void *data);

    // Every member in the order it was defined; a name defined again keeps one record, the later definition's.
    const std::vector<MemberRecord> &members() const { return _members; }
    // For members put on the prototype after install (another unit extending the class) and for counts that only
    // the definer knows (the binding kit's rows declare theirs): replaces the record of that name and kind.
    void recordMember(MemberRecord record);
    void declareArgumentCounts(const char *name, MemberKind kind, std::vector<int> counts);

    const std::string &name() const { return _name; }
    // The prototype: a class installed lazily is made first. Null before install.
    Object *prototypeObject() const;
    ScriptClass *parentClass() const { return _parent; }
    Object *nameSpace() const { return _nameSpace; }
    Object::FinalizeCallback finalizer() const { return _finalizer; }
    v8::Local<v8::FunctionTemplate> functionTemplate() const;

    // True when this class is `expected` or derives from it (through the parent classes).
    bool isA(const ScriptClass *expected) const;

    // A class whose native objects can no longer be used (their owner is gone): new script objects for them are
    // retired at once (Object::retire) with this fixed text; null while the class is usable.
    void retire(const char *reason) { _retiredReason = reason; }
    const char *retiredReason() const { return _retiredReason; }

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

    // A member added before the template is made, applied to it in order when it is.
    struct PendingMember {
        MemberKind kind;
        std::string name;
        v8::FunctionCallback first{nullptr}; // method, or an accessor's getter
        v8::FunctionCallback second{nullptr}; // an accessor's setter
        void *firstData{nullptr};
        void *secondData{nullptr};
        Value value{}; // a static primitive value
        int attributes{0};
    };
    void addPending(PendingMember member);
    void applyMember(v8::Local<v8::FunctionTemplate> tmpl, const PendingMember &member);
    v8::Local<v8::FunctionTemplate> buildTemplate();
    bool instantiate(bool onNameSpace);
    static void lazyClassGetter(v8::Local<v8::Name> property, const v8::PropertyCallbackInfo<v8::Value> &info);

    std::string _name;
    Object *_nameSpace{nullptr};
    ScriptClass *_parent{nullptr};
    Object *_proto{nullptr};
    void *_ctorData{nullptr};
    bool _lazy{false};
    bool _instantiating{false};
    std::vector<PendingMember> _pending;
    std::vector<std::pair<InstalledHook, const void *>> _installedHooks;
    bool _ctorLookedUp{false};
    Object *_ctor{nullptr};
    v8::FunctionCallback _ctorCallback{nullptr};
    v8::Persistent<v8::FunctionTemplate> _template;
    Object::FinalizeCallback _finalizer{nullptr};
    uint32_t _generation{0};
    const char *_retiredReason{nullptr};
    std::vector<PendingStaticValue> _staticObjects; // templates take only primitives: objects go on at install
    std::vector<MemberRecord> _members;
};

// The only way from a script object to its native object as a T: the object's class must be the class registered
// for T (se::ClassRegistry) or derive from it. Null when the object has no native object; null with `foreign` set
// when it wraps a native object of another class, or when T has no registered class at all, so that no member
// ever reads one native type as another.
namespace internal {
// The class test's slow half: a subclass of the expected class, or a foreign receiver.
[[gnu::noinline]] bool isForeignClass(const ScriptClass *cls, const ScriptClass *expected, bool *foreign);
} // namespace internal

// The class test for a type given as data (ClassRegistry::typeOf<T>()): the native object's address, to be read
// as that type.
[[gnu::always_inline]] inline void *nativeOf(const Object *object, const ClassRegistry::Type &type,
                                             bool *foreign = nullptr) {
    if (foreign) *foreign = false;
    if (!object) return nullptr;
    void *native = object->nativePointer();
    if (!native) return nullptr;
    const ScriptClass *cls = object->scriptClass();
    const ScriptClass *expected = ClassRegistry::get(type);
    if (cls != expected || !expected) [[unlikely]] {
        if (internal::isForeignClass(cls, expected, foreign)) return nullptr;
    }
    return native;
}

template <typename T>
[[gnu::always_inline]] inline T *nativeOf(const Object *object, bool *foreign = nullptr) {
    static constexpr ClassRegistry::Type kType = ClassRegistry::typeOf<T>();
    return static_cast<T *>(nativeOf(object, kType, foreign));
}

template <typename T>
[[gnu::always_inline]] inline T *CallState::nativeThis(bool *foreign) const {
    return nativeOf<T>(_thisObject, foreign);
}

// The call wrappers: every native function, accessor half, constructor and finalizer that script can reach
// runs through one of these. A false result writes "[ERROR] Failed to invoke <name>" and nothing is thrown.
// Their inline forms, for callbacks that a benchmark shows to be hot, are in CallWrappers.h.
void callNativeFunction(const CallbackInfo &info, NativeFunction fn, const char *name, void *data = nullptr);
void callNativeGetter(const CallbackInfo &info, NativeFunction fn, const char *name, void *data = nullptr);
void callNativeSetter(const CallbackInfo &info, NativeFunction fn, const char *name, void *data = nullptr);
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
// The data pointer a function or accessor half was bound with (ScriptClass::addMethod(name, callback, data)).
void *callbackData(const CallbackInfo &info);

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

} // namespace se
