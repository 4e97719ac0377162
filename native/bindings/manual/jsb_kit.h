#pragma once

// The binding kit: every bound member of every unit runs through one generic V8 callback of its kind (method,
// static, getter, setter, constructor, finalizer) with its description (`Desc`: bound name, unit path, line,
// body) in the function template's data slot. Bodies are template instances chosen from the native member's
// type; a unit is then a table of one line per member and one row per class, which registration walks.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "bindings/manual/jsb_conversions.h"

namespace qz {

// A script-visible holder of one raw data block. It frees the block only when it allocated or adopted it; a
// holder made over script memory borrows the memory and keeps the script buffer alive instead.
class JSBNativeDataHolder final {
public:
    JSBNativeDataHolder() = default;
    // Adopts a block from malloc.
    JSBNativeDataHolder(uint8_t *data, size_t length) : _data(data), _length(length), _owned(true) {}
    ~JSBNativeDataHolder() { destroy(); }
    JSBNativeDataHolder(const JSBNativeDataHolder &) = delete;
    JSBNativeDataHolder &operator=(const JSBNativeDataHolder &) = delete;

    void borrow(uint8_t *data, size_t length) {
        destroy();
        _data = data;
        _length = length;
        _owned = false;
    }
    void destroy() {
        if (_owned) free(_data);
        _data = nullptr;
        _length = 0;
        _owned = false;
    }
    uint8_t *getData() const { return _data; }
    size_t getLength() const { return _length; }
    bool ownsData() const { return _owned; }

private:
    uint8_t *_data{nullptr};
    size_t _length{0};
    bool _owned{false};
};

} // namespace qz

namespace jsb::kit {

// ---- member descriptions ------------------------------------------------------------------------------------

struct Desc;
using Body = bool (*)(se::CallState &, const Desc &);

struct Desc : se::BoundMember {
    Body body{nullptr};
    int argc{-1};                  // fixed count, -1 when the body checks it
    const Desc *forms{nullptr};    // overload forms, tried in order among those with the given count
    int formCount{0};
    const char *text{nullptr};     // a constructor's failure text
    // The V8 callback of its kind made for this body alone (the call wrapper inlines the body); null for
    // bodies known only at run time, which take the generic callbacks.
    v8::FunctionCallback callback{nullptr};
};

// The V8-facing entry of a description: calls its body directly.
template <Body B>
bool entry(se::CallState &s) {
    return B(s, *static_cast<const Desc *>(s.data()));
}

// V8 callbacks of one body each: the same wrappers as the generic callbacks, the body called directly.
template <Body B>
void methodCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const se::BoundMember *m = se::boundMemberOf(info);
    const auto *d = static_cast<const Desc *>(m);
    se::callNativeFunctionWith(info, [d](se::CallState &s) { return B(s, *d); }, m->name, const_cast<se::BoundMember *>(m));
}
template <Body B>
void getterCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const se::BoundMember *m = se::boundMemberOf(info);
    const auto *d = static_cast<const Desc *>(m);
    se::callNativeGetterWith(info, [d](se::CallState &s) { return B(s, *d); }, m->name, const_cast<se::BoundMember *>(m));
}
template <Body B>
void setterCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const se::BoundMember *m = se::boundMemberOf(info);
    const auto *d = static_cast<const Desc *>(m);
    se::callNativeSetterWith(info, [d](se::CallState &s) { return B(s, *d); }, m->name, const_cast<se::BoundMember *>(m));
}

// The entry of bodies known only at run time (special members, dispatchers).
inline bool bodyEntry(se::CallState &s) {
    const Desc &d = *static_cast<const Desc *>(s.data());
    return d.body(s, d);
}

inline Desc describe(const char *name, const char *unit, int line, Body body, se::NativeFunction native, int argc) {
    if (!native) native = &bodyEntry;
    Desc d;
    d.name = name;
    d.unit = unit;
    d.line = line;
    d.native = native;
    d.body = body;
    d.argc = argc;
    return d;
}

// "jsb: ERROR: File %s: Line: %d, Function: %s\n" then "Error processing arguments".
[[gnu::cold, gnu::noinline]] inline void reportArguments(const Desc &d) {
    se::reportAtSource(d.unit, d.line, d.name, "Error processing arguments");
}

// ---- classes: lookup, class test, wrapping ----------------------------------------------------------------

// The class of a native object: its dynamic type first, then its static type (entered for the dynamic type
// so that the next lookup finds it at once).
template <typename T>
se::ScriptClass *lookupClass(const T *object) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (object) {
            const std::type_index dynamicType(typeid(*object));
            if (se::ScriptClass *cls = se::ClassRegistry::find(dynamicType)) return cls;
            se::ScriptClass *cls = se::ClassRegistry::get<T>();
            if (cls) se::ClassRegistry::enter(dynamicType, cls);
            return cls;
        }
    }
    return se::ClassRegistry::get<T>();
}

// True when `cls` is `expected` or derives from it.
bool classIsA(const se::ScriptClass *cls, const se::ScriptClass *expected);

// The native object of a script object whose class is T's class or one of its subclasses; null with
// `mismatch` set when the object wraps a native object of another class, null without it when it wraps none.
// The registered class of T, looked up once per virtual machine (every call's class test reads it).
template <typename T>
struct ClassOf {
    static se::ScriptClass *get() {
        const uint32_t generation = se::Object::currentGeneration();
        if (generation != s_generation || !s_class) {
            s_class = se::ClassRegistry::get<T>();
            s_generation = generation;
        }
        return s_class;
    }
    static void forget() { s_class = nullptr; }

private:
    static inline se::ScriptClass *s_class{nullptr};
    static inline uint32_t s_generation{0};
};

template <typename T>
[[gnu::always_inline]] inline T *nativeOf(se::Object *object, bool *mismatch) {
    *mismatch = false;
    if (!object) return nullptr;
    void *native = object->nativePointer();
    if (!native) return nullptr;
    se::ScriptClass *cls = object->scriptClass();
    if (se::ScriptClass *expected = ClassOf<T>::get(); expected && cls != expected) {
        if (!classIsA(cls, expected)) [[unlikely]] {
            *mismatch = true;
            return nullptr;
        }
    }
    return static_cast<T *>(native);
}

enum class Hold : uint8_t {
    Raw,       // plain pointer, never deleted from script
    RawOwned,  // plain pointer to a heap copy that dies with its script object
    Counted,   // one counted reference while the script object lives
};

se::Object *findWrapper(void *native, se::ScriptClass *cls);
// Keeps `target` alive for as long as `owner` lives, through a hidden property of the owner's script object.
bool keepScriptAlive(se::Object *owner, se::Object *target);
void runCtorHook(se::ScriptClass *cls, se::Object *object);

// Wraps a native pointer: null gives null; an existing script object of the same class is reused; otherwise a new
// instance gets the private object of the requested kind and the class's "_ctor" hook runs.
template <typename T>
bool wrap(T *native, se::Value &out, Hold hold = Hold::Raw, bool *reused = nullptr) {
    if (reused) *reused = false;
    if (!native) {
        out.assignNull();
        return true;
    }
    se::ScriptClass *cls = lookupClass<T>(native);
    if (se::Object *found = findWrapper(native, cls)) {
        out.assignObject(found);
        if (reused) *reused = true;
        if (hold == Hold::RawOwned) delete native; // the caller's copy is not needed
        return true;
    }
    se::Object *object = cls ? se::Object::newInstanceOfClass(cls) : nullptr;
    if (!object) {
        if (hold == Hold::RawOwned) delete native;
        out.assignNull();
        return false;
    }
    out.assignObject(object, true); // rooted until the script holds it
    if (hold == Hold::Counted) {
        if constexpr (std::is_base_of_v<qz::RefCounted, T>) object->attachPrivateObject(se::intrusive_private_object(native));
    } else {
        auto *priv = new se::RawRefPrivateObject<T>(native);
        if (hold == Hold::RawOwned) priv->grantCollectorOwnership();
        object->attachPrivateObject(priv);
    }
    runCtorHook(cls, object);
    return true;
}

// Wraps an object shared with a native holder; the script object shares the holder's ownership.
template <typename T>
bool wrapShared(const std::shared_ptr<T> &native, se::Value &out) {
    if (!native) {
        out.assignNull();
        return true;
    }
    se::ScriptClass *cls = lookupClass<T>(native.get());
    if (se::Object *found = findWrapper(native.get(), cls)) {
        out.assignObject(found);
        return true;
    }
    se::Object *object = cls ? se::Object::newInstanceOfClass(cls) : nullptr;
    if (!object) {
        out.assignNull();
        return false;
    }
    out.assignObject(object, true);
    object->attachPrivateObject(se::shared_private_object(native));
    return true;
}

// Attaches a freshly made record or object to the script object being constructed.
template <typename T>
void attachShared(se::CallState &s, T *native) {
    s.thisObject()->attachPrivateObject(se::shared_private_object(std::shared_ptr<T>(native)));
}
// Makes the record in one allocation with its share count and attaches it; returns it for filling in.
template <typename T, typename... A>
T *attachNew(se::CallState &s, A &&...args) {
    auto shared = std::make_shared<T>(std::forward<A>(args)...);
    T *native = shared.get();
    s.thisObject()->attachPrivateObject(se::shared_private_object(std::move(shared)));
    return native;
}

// ---- converters for bound classes ---------------------------------------------------------------------------

// A bound class passed by pointer: undefined and null give null; an object of the class (or a subclass) its
// native object; an object of another class fails.
template <typename T>
struct Conv<T *> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, T *&out) {
        out = nullptr;
        if (v.isNullOrUndefined()) return true;
        if (!v.isObject()) return false;
        bool mismatch = false;
        out = nativeOf<T>(v.asObject(), &mismatch);
        return !mismatch;
    }
    static bool to(T *value, se::Value &out) { return wrap<T>(value, out); }
};

// Records with a field list: a wrapped native record of the class is copied whole (after the class test);
// a plain object is read field by field, properties that are missing, undefined or null keeping the field.
template <typename R>
struct RecordFields; // specialised per record: `static bool read(se::Object *, R &)`, optional `write`

template <typename R>
concept HasRecordFields = requires(se::Object *o, R &r) { RecordFields<R>::read(o, r); };

template <typename R>
    requires HasRecordFields<R>
struct Conv<R> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, R &out) {
        if (!v.isObject()) return false;
        se::Object *object = v.asObject();
        if (object->nativePointer()) {
            bool mismatch = false;
            R *native = nativeOf<R>(object, &mismatch);
            if (!native) return false;
            out = *native;
            return true;
        }
        return RecordFields<R>::read(object, out);
    }
    static bool to(const R &value, se::Value &out) {
        if constexpr (requires { RecordFields<R>::write(value, out); }) {
            return RecordFields<R>::write(value, out);
        } else {
            // No plain-object form: a new script object of the record's class over a heap copy.
            return wrap<R>(new R(value), out, Hold::RawOwned);
        }
    }
};

// Reads a property; false when it is missing, undefined or null.
inline bool readField(se::Object *object, const char *name, se::Value &out) {
    return object->readProperty(name, &out) && !out.isNullOrUndefined();
}

// ---- argument storage -----------------------------------------------------------------------------------------

// What a parameter of native type P is converted into before the call, and how it is passed.
template <typename P>
struct Arg {
    using Store = std::remove_cvref_t<P>;
    static decltype(auto) pass(Store &s) { return (s); }
};
template <>
struct Arg<const char *> {
    using Store = std::string;
    static const char *pass(Store &s) { return s.c_str(); }
};
template <typename R>
    requires(HasRecordFields<R>)
struct Arg<const R *> {
    using Store = R;
    static const R *pass(Store &s) { return &s; }
};

template <typename... P>
using StoreTuple = std::tuple<typename Arg<P>::Store...>;

template <typename Tuple, size_t... I>
[[gnu::always_inline]] inline bool convertArgs(const se::CallState &s, const Desc &d, Tuple &t, std::index_sequence<I...>) {
    const se::ValueArray &args = s.args();
    bool ok = true;
    // Conversions are chained: the first failure skips the rest.
    ((ok = ok && Conv<std::tuple_element_t<I, Tuple>>::from(args[I], std::get<I>(t))), ...);
    if (!ok) reportArguments(d);
    return ok;
}

template <typename... P>
[[gnu::always_inline]] inline bool convert(const se::CallState &s, const Desc &d, StoreTuple<P...> &t) {
    return convertArgs(s, d, t, std::index_sequence_for<P...>{});
}

// ---- signatures -----------------------------------------------------------------------------------------------

template <typename F>
struct Sig;
template <typename C, typename R, typename... A>
struct Sig<R (C::*)(A...)> {
    using Class = C;
    using Ret = R;
    static constexpr size_t arity = sizeof...(A);
    template <template <typename...> class L>
    using Params = L<A...>;
};
template <typename C, typename R, typename... A>
struct Sig<R (C::*)(A...) const> : Sig<R (C::*)(A...)> {};
template <typename R, typename... A>
struct Sig<R (*)(A...)> {
    using Class = void;
    using Ret = R;
    static constexpr size_t arity = sizeof...(A);
    template <template <typename...> class L>
    using Params = L<A...>;
};

template <typename... P>
struct Pack {};

template <typename R>
[[gnu::always_inline]] inline bool storeResult(se::CallState &s, const Desc &d, R &&value) {
    using V = std::remove_cvref_t<R>;
    if (!Conv<V>::to(value, s.rval())) {
        reportArguments(d);
        return false;
    }
    return true;
}

template <auto Fn, typename... P>
[[gnu::always_inline]] inline bool callWith(se::CallState &s, const Desc &d, typename Sig<decltype(Fn)>::Class *self, Pack<P...>) {
    using S = Sig<decltype(Fn)>;
    StoreTuple<P...> t;
    if constexpr (sizeof...(P) > 0) {
        if (!convert<P...>(s, d, t)) return false;
    }
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        if constexpr (std::is_void_v<typename S::Class>) {
            return Fn(Arg<P>::pass(std::get<I>(t))...);
        } else {
            return (self->*Fn)(Arg<P>::pass(std::get<I>(t))...);
        }
    };
    if constexpr (std::is_void_v<typename S::Ret>) {
        call(std::index_sequence_for<P...>{});
        return true;
    } else {
        return storeResult(s, d, call(std::index_sequence_for<P...>{}));
    }
}

// The native this of a method: missing gives nullptr with `ok` true (the member does nothing); a this-object of
// another class fails the conversion.
template <typename C>
[[gnu::always_inline]] inline C *thisOf(const se::CallState &s, const Desc &d, bool *ok) {
    bool mismatch = false;
    C *self = nativeOf<C>(s.thisObject(), &mismatch);
    *ok = !mismatch;
    if (mismatch) reportArguments(d);
    return self;
}

[[gnu::cold, gnu::noinline]] inline bool countMismatch(const se::CallState &s, const Desc &d, size_t expected) {
    se::reportArgumentCount(d.unit, d.line, s.argc(), expected);
    return false;
}
inline bool checkCount(const se::CallState &s, const Desc &d, size_t expected) {
    if (s.argc() == expected) [[likely]] return true;
    return countMismatch(s, d, expected);
}

// Method and static bodies with the count check; `Form` bodies skip it (the overload dispatcher chose them).
template <auto Fn, bool CountCheck = true>
[[gnu::always_inline]] inline bool methodBody(se::CallState &s, const Desc &d) {
    using S = Sig<decltype(Fn)>;
    if constexpr (CountCheck) {
        if (!checkCount(s, d, S::arity)) return false;
    }
    if constexpr (std::is_void_v<typename S::Class>) {
        return callWith<Fn>(s, d, nullptr, typename S::template Params<Pack>{});
    } else {
        bool ok = true;
        auto *self = thisOf<typename S::Class>(s, d, &ok);
        if (!self) return ok;
        return callWith<Fn>(s, d, self, typename S::template Params<Pack>{});
    }
}

// Field accessors.
template <typename C, typename T>
struct FieldOf {
    using Class = C;
    using Type = T;
};
template <typename C, typename T>
FieldOf<C, T> fieldTraits(T C::*);

template <auto Field>
[[gnu::always_inline]] inline bool getterBody(se::CallState &s, const Desc &d) {
    using F = decltype(fieldTraits(Field));
    bool ok = true;
    auto *self = thisOf<typename F::Class>(s, d, &ok);
    if (!self) return ok;
    return storeResult(s, d, self->*Field);
}

template <auto Field>
[[gnu::always_inline]] inline bool setterBody(se::CallState &s, const Desc &d) {
    using F = decltype(fieldTraits(Field));
    bool ok = true;
    auto *self = thisOf<typename F::Class>(s, d, &ok);
    if (!self) return ok;
    if (!Conv<typename F::Type>::from(s.args()[0], self->*Field)) {
        reportArguments(d);
        return false;
    }
    return true;
}

// Overloads: the forms with the given count are tried in order; the first success ends the call.
bool overloadBody(se::CallState &s, const Desc &d);
// Constructors with forms: as overloads, ending in the class's construction failure text.
bool constructorBody(se::CallState &s, const Desc &d);
// Constructors that do not look at their arguments, over a value-initialised record.
template <typename T>
bool newRecordBody(se::CallState &s, const Desc &) {
    attachShared(s, new T());
    return true;
}

// ---- one line per member ------------------------------------------------------------------------------------

template <auto Fn>
Desc method(const char *name, const char *unit, int line) {
    Desc d = describe(name, unit, line, &methodBody<Fn>, &entry<&methodBody<Fn>>, Sig<decltype(Fn)>::arity);
    d.callback = &methodCallback<&methodBody<Fn>>;
    return d;
}
// An overload form (count checked by the dispatcher).
template <auto Fn>
Desc form(const char *name, const char *unit, int line) {
    return describe(name, unit, line, &methodBody<Fn, false>, nullptr, Sig<decltype(Fn)>::arity);
}
// A special member written as a body of its own; `argc` is the count a dispatcher chooses it by.
inline Desc custom(const char *name, const char *unit, int line, Body body, int argc = -1) {
    return describe(name, unit, line, body, nullptr, argc);
}
template <auto Field>
Desc getter(const char *name, const char *unit, int line) {
    Desc d = describe(name, unit, line, &getterBody<Field>, &entry<&getterBody<Field>>, -1);
    d.callback = &getterCallback<&getterBody<Field>>;
    return d;
}
template <auto Field>
Desc setter(const char *name, const char *unit, int line) {
    Desc d = describe(name, unit, line, &setterBody<Field>, &entry<&setterBody<Field>>, 1);
    d.callback = &setterCallback<&setterBody<Field>>;
    return d;
}
Desc overloads(const char *name, const char *unit, int line, const Desc *forms, int count);
Desc constructors(const char *name, const char *unit, int line, const Desc *forms, int count, const char *text);

// ---- class tables -------------------------------------------------------------------------------------------

enum class RowKind : uint8_t { Method, Static, Accessor };

struct Row {
    RowKind kind;
    const char *script;
    Desc main;           // method, static, or getter
    Desc setter;         // accessors only; `setter.body` null for read-only ones
};

struct ClassDef {
    const char *script;          // script class name
    int parent;                  // index of the parent's row in the unit table, -1 for none
    bool hasConstructor;
    Desc ctor;                   // its body, when hasConstructor
    std::vector<Row> rows;
    void (*enter)(se::ScriptClass *); // enters the class in the registry under its native type
};

template <typename T>
void enterClass(se::ScriptClass *cls) {
    se::ClassRegistry::set<T>(cls);
    ClassOf<T>::forget();
}

// A unit's table and what registration keeps of it.
struct Unit {
    const char *path;
    const char *nameSpace;
    std::vector<ClassDef> classes;
    // Written at every registration, cleared at every tear-down.
    std::vector<se::ScriptClass *> storedClass;
    std::vector<se::Object *> storedProto;
    std::vector<se::BoundConstructor> ctorSlots;

    // Registers every class in table order under the namespace object (made when missing); true.
    bool registerAll(se::Object *global);
    void clearStored();
    size_t memberCount() const;
    se::ScriptClass *classNamed(const char *script) const;
    se::Object *protoNamed(const char *script) const;
};

} // namespace jsb::kit

// The line of each member is the line of its table entry.
#define JSB_METHOD(unit, Cls, name, fn) \
    ::jsb::kit::Row { ::jsb::kit::RowKind::Method, #name, ::jsb::kit::method<fn>("js_qz_" #Cls "_" #name, unit, __LINE__), {} }
#define JSB_STATIC(unit, Cls, name, fn)                                                                          \
    ::jsb::kit::Row {                                                                                           \
        ::jsb::kit::RowKind::Static, #name, ::jsb::kit::method<fn>("js_qz_" #Cls "_" #name "_static", unit, __LINE__), {} \
    }
#define JSB_FIELD(unit, Cls, name, field)                                                                       \
    ::jsb::kit::Row {                                                                                          \
        ::jsb::kit::RowKind::Accessor, #name, ::jsb::kit::getter<field>("js_qz_" #Cls "_" #name "_get", unit, __LINE__), \
            ::jsb::kit::setter<field>("js_qz_" #Cls "_" #name "_set", unit, __LINE__)                          \
    }
