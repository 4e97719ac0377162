#pragma once

// The binding kit's rows (one constant per bound member), the lookup, wrapping and attaching of bound classes'
// native objects, and the converters of pointers to them. jsb_kit.h describes how a unit is written.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "base/RefCounted.h"
#include "bindings/jswrapper/v8/FastCall.h"
#include "bindings/kit/JSBNativeDataHolder.h"
#include "bindings/kit/jsb_conversions.h"

namespace jsb::kit {

// ---- rows ---------------------------------------------------------------------------------------------------

struct Row;
// A member's body: the frame of its kind, made for its member's signature. Answers false on failure, after its
// lines were written.
using Body = bool (*)(se::CallState &, const Row &);
// A numeric form's fast path: the whole call straight from V8's callback information when the receiver and every
// argument allow it; false before anything ran otherwise.
using FastForm = bool (*)(const se::CallbackInfo &, const Row *);

enum class RowKind : uint8_t {
    Method,      // on the prototype
    Static,      // on the constructor
    Accessor,    // a getter and an optional setter on the prototype
    Form,        // one overload of a method or constructor, chosen by argument count
    Constructor, // a class's constructor: one body, or a dispatcher over forms
};

// What a row's member takes and gives, in the words of the script API's reference: the form writers of its
// arguments' and result's converters (scriptFormOf), constant data made for the member's type when the row is.
// Only the reference's generator reads it; no call does.
struct Signature {
    enum Flag : uint8_t {
        kAnyArguments = 1, // the member takes whatever it is given
        kRecordField = 2,  // the accessor of a record's field, described with its record
    };
    const ScriptForm::Writer *arguments{nullptr}; // `count` of them, in order; for accessors the value set
    uint8_t count{0};
    uint8_t flags{0};
    ScriptForm::Writer result{nullptr}; // null: the member gives nothing (undefined)
};
// A signature's writers as constant data (one slot more than there are, as arrays may not be empty).
template <ScriptForm::Writer... W>
inline constexpr ScriptForm::Writer kWriters[sizeof...(W) + 1] = {W..., nullptr};

// One member of a class table. Constant data: what the body calls is the object `target` points to (a member or
// function pointer), so that one body serves every member of one signature.
struct Row {
    RowKind kind{RowKind::Method};
    const char *name{nullptr}; // script name; forms and constructors have none
    int line{0};               // the row's source line, for the messages
    Body body{nullptr};        // method, static, getter, form or constructor body
    const void *target{nullptr};
    Body setBody{nullptr}; // an accessor's setter; null for read-only accessors
    const void *setTarget{nullptr};
    // What the kit's bodies and fast callbacks call the member through, made for the member's type: its class's
    // test and the thunk that calls it (Invoker, FieldInvoker); null in rows with bodies of their own.
    const void *invoker{nullptr};
    const void *setInvoker{nullptr};
    const Row *forms{nullptr}; // overloads and constructors: the forms in the order they are tried
    uint16_t formCount{0};
    int16_t argc{-1};    // the count the member declares, which a dispatcher chooses a form by; -1 for any count
    uint16_t number{0};  // a form's number in its bound name
    // The V8 callback made for the member's signature (numeric members) or for the member itself (hot ones), and
    // its setter's; null: the callback of the row's kind, which calls the body.
    se::NativeCallback callback{nullptr};
    se::NativeCallback setCallback{nullptr};
    // A bound name of the member's own (hand-written classes keep the names their messages always had), and its
    // setter's; null: composed from the unit's native path.
    const char *bound{nullptr};
    const char *boundSet{nullptr};
    // A form over a free function among the forms of a method: it is named as a static ("_static__SWIG_<n>").
    bool staticForm{false};
    // A numeric form's fast path, which its overloads' callback tries when the form is the first of the call's count.
    FastForm fastForm{nullptr};
    // What the member takes and gives, for the reference; null for hand-written bodies and dispatchers (their
    // forms have their own).
    const Signature *signature{nullptr};
    // The file the row is written in, as its compiler named it (the row macros' __FILE__), for the reference's
    // generator, which reads the row's description there; null in rows the kit makes.
    const char *file{nullptr};
};

// Which half of an accessor a message is about.
enum class Half : uint8_t { Main, Setter };

// The row's bound name and its unit's source path, composed on first use (they appear only in messages).
const char *boundName(const Row &row, Half half = Half::Main);
const char *unitPathOf(const Row &row);

// "jsb: ERROR: File %s: Line: %d, Function: %s\n" then "Error processing arguments".
[[gnu::cold]] void reportArguments(const Row &row, Half half = Half::Main);
// "[SE_ERROR]" " (%s, %d): wrong number of arguments: %d, was expecting %d"; answers false.
[[gnu::cold]] bool countMismatch(const se::CallState &s, const Row &row, size_t expected);
// The call wrapper's "[ERROR] Failed to invoke %s" under the row's bound name.
[[gnu::cold]] void reportInvokeFailure(const Row &row, Half half = Half::Main);
// For a this-object that was retired (se::Object::retire): "jsb: ERROR: File %s: Line: %d, Function: %s\n" then
// the retirement's reason; true then. False, with nothing written, for any other this-object.
[[gnu::cold]] bool reportRetired(const se::CallState &s, const Row &row, Half half = Half::Main);

// A native member as constant data: `&constant<&C::member>` is what a row's body calls.
template <auto V>
inline constexpr auto constant = V;

// ---- classes: lookup, wrapping, attaching ---------------------------------------------------------------------

// The class of a native object: its dynamic type first, then its static type (entered for the dynamic type so
// that the next lookup finds it at once).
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

enum class Hold : uint8_t {
    Raw,      // plain pointer, never deleted from script
    RawOwned, // plain pointer to a heap copy that dies with its script object
    Counted,  // one counted reference while the script object lives
};

// The last script object of `cls` (any class when null) that wraps `native`, or null.
se::Object *findWrapper(void *native, se::ScriptClass *cls);
// Native code is about to delete `native`, which script holds only as views (raw, unowned wrappers): every script
// object wrapping it loses its native object (its members then do nothing) and leaves the pointer map, so that
// nothing reaches the freed memory and a later object at the same address gets a script object of its own.
void detachViews(void *native);
// Retires (se::Object::retire) every script object of a class `match` accepts, every view tied to one of them
// (se::Object::tieLifetime), and those classes themselves, so that no script object reaches their native objects
// again; answers how many script objects were retired. For native objects whose owner is going away for good.
size_t retireWrappers(bool (*match)(const se::ScriptClass *), const char *reason);
void runCtorHook(se::ScriptClass *cls, se::Object *object);

// What wrapping needs of a native type, as data, so that the wrapping itself is made once: engine objects
// (qz::RefCounted) are attached counted by `attach`; other objects are held by plain pointer, of type `info`,
// deleted by `destroy` when they were handed over with Hold::RawOwned.
struct WrapType {
    void (*attach)(se::Object *object, void *native);
    const std::type_info *info;
    void (*destroy)(void *native);
};
template <typename M>
void attachCounted(se::Object *object, void *native) {
    M *typed = static_cast<M *>(native);
    object->attachPrivateObject(se::intrusive_private_object(typed));
    if constexpr (se::internal::KeepsScriptObject<M>) typed->setScriptObject(object);
}
template <typename M>
constexpr WrapType wrapTypeOf() {
    if constexpr (std::is_base_of_v<qz::RefCounted, M>) {
        return WrapType{&attachCounted<M>, &typeid(M), nullptr};
    } else {
        return WrapType{nullptr, &typeid(M), &se::deleteAs<M>};
    }
}
template <typename M>
inline constexpr WrapType kWrapType = wrapTypeOf<M>();

// The part of wrap below that does not depend on the native type: reuse, a new instance of `cls`, retirement, the
// private object and, when `ctorHook`, the "_ctor" hook.
bool wrapNative(void *native, se::ScriptClass *cls, Hold hold, bool *reused, se::Value &out, const WrapType &type,
                bool ctorHook = true);

// Wrap or reuse, the one way native objects go to script: null gives null; an engine object that keeps its
// script object (qz::QZObject) gives that one while it lives, and records the one made here; a live script object
// of the class for the same native object is reused; otherwise a new instance of the class (`cls`, or the lookup's) gets the
// private object of the requested kind and the class's "_ctor" hook runs. Engine objects (qz::RefCounted) are
// always held counted.
template <typename T>
bool wrap(T *native, se::Value &out, Hold hold = Hold::Raw, bool *reused = nullptr, se::ScriptClass *cls = nullptr) {
    if (reused) *reused = false;
    if (!native) {
        out.assignNull();
        return true;
    }
    if constexpr (std::is_base_of_v<qz::RefCounted, T>) hold = Hold::Counted;
    if constexpr (se::internal::KeepsScriptObject<T>) {
        // An engine object that keeps its script object gives that one while it lives.
        if (se::Object *own = native->getScriptObject(); own && !own->isEmpty()) {
            out.assignObject(own);
            if (reused) *reused = true;
            return true;
        }
    }
    if (!cls) cls = lookupClass<T>(native);
    using M = std::remove_const_t<T>;
    return wrapNative(const_cast<M *>(native), cls, hold, reused, out, kWrapType<M>);
}

// A counted reference handed to script (a counted field, an element of a list or map of them, a texture property
// value): a live script object of the object's class is reused; otherwise a new one holds one reference and, for
// an engine object that keeps its script object, is recorded there. No "_ctor" hook runs for objects made here.
template <typename T>
bool wrapCounted(T *native, se::Value &out) {
    if (!native) {
        out.assignNull();
        return true;
    }
    using M = std::remove_const_t<T>;
    return wrapNative(const_cast<M *>(native), lookupClass<T>(native), Hold::Counted, nullptr, out, kWrapType<M>,
                      false);
}

// An object shared with a native holder: the script object shares the holder's ownership. A live script object
// for the same native object is reused whatever its kind; no "_ctor" hook runs for objects made here.
template <typename T>
bool wrapShared(const std::shared_ptr<T> &native, se::Value &out) {
    if (!native) {
        out.assignNull();
        return true;
    }
    se::ScriptClass *cls = lookupClass<T>(native.get());
    if (se::Object *found = findWrapper(const_cast<std::remove_const_t<T> *>(native.get()), cls)) {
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

// Classes whose objects script makes and may then hand to a native owner that deletes them itself (a unit
// specialises this for them): such objects are made on the heap by their own allocation and held by plain pointer,
// deleted with their script object only until `handOver` passes them on.
template <typename T>
struct HandedOver : std::false_type {};
template <typename T>
inline constexpr bool kHandedOver = HandedOver<std::remove_const_t<T>>::value;

// `native` now belongs to a native owner: the script objects that own it stop owning it and become views, which
// the owner's free must detach (detachViews). Answers whether a script object owned it; false for objects that
// were views already (the runtime's own, or handed over before).
bool handOver(void *native);
// Whether a script object owns `native` (it would delete it when collected).
bool ownedByScript(void *native);

// Attaches a native object made for the script object being constructed: engine objects counted (and told their
// script object), objects native owners may take over by plain pointer the collector owns, anything else shared.
template <typename T>
void attachMade(se::CallState &s, T *native) {
    if constexpr (std::is_base_of_v<qz::RefCounted, T>) {
        s.thisObject()->attachPrivateObject(se::intrusive_private_object(native));
        if constexpr (se::internal::KeepsScriptObject<T>) native->setScriptObject(s.thisObject());
    } else if constexpr (kHandedOver<T>) {
        auto *priv = new se::RawRefPrivateObject(native, typeid(T), &se::deleteAs<T>);
        priv->grantCollectorOwnership();
        s.thisObject()->attachPrivateObject(priv);
    } else {
        s.thisObject()->attachPrivateObject(se::shared_private_object(std::shared_ptr<T>(native)));
    }
}
// Storage for one shared record, as std::allocate_shared lays it out: one pool block holds the share counts and
// the record. The block's type depends only on the record's size class, so that the shared machinery is made once
// per size rather than once per record type; the record type adds only the function that destroys it.
template <size_t Size, size_t Align>
struct SharedStorage {
    void (*destroy)(void *){nullptr}; // set once the record is constructed in `bytes`
    alignas(Align) unsigned char bytes[Size];
    SharedStorage() = default;
    SharedStorage(const SharedStorage &) = delete;
    SharedStorage &operator=(const SharedStorage &) = delete;
    ~SharedStorage() {
        if (destroy) destroy(bytes);
    }
};
template <typename T>
void destroyStored(void *record) {
    static_cast<T *>(record)->~T();
}
template <size_t N>
inline constexpr size_t kStorageSize = N <= 256 ? (N + 15) / 16 * 16 : (N + 63) / 64 * 64;
template <typename Storage>
[[gnu::noinline]] std::shared_ptr<Storage> allocateStorage() {
    return std::allocate_shared<Storage>(qz::PoolAllocator<Storage>());
}

// Attaches the shared record `native`, held by `shared`, to the script object being constructed.
void attachShared(se::CallState &s, std::shared_ptr<const void> shared, const std::type_info &type);

// Makes the native object for the script object being constructed (a record in one pool block with its share
// counts) and attaches it.
template <typename T, typename... A>
T *attachNew(se::CallState &s, A &&...args) {
    if constexpr (std::is_base_of_v<qz::RefCounted, T> || kHandedOver<T>) {
        T *native = new T(std::forward<A>(args)...);
        attachMade(s, native);
        return native;
    } else if constexpr (requires(T &t) { t.weak_from_this(); }) {
        // A record that keeps a weak reference to itself gets it set as std::allocate_shared sets it.
        auto shared = std::allocate_shared<T>(qz::PoolAllocator<T>(), std::forward<A>(args)...);
        T *native = shared.get();
        s.thisObject()->attachPrivateObject(se::shared_private_object(std::move(shared)));
        return native;
    } else {
        constexpr size_t align = alignof(T) > alignof(void *) ? alignof(T) : alignof(void *);
        using Storage = SharedStorage<kStorageSize<sizeof(T)>, align>;
        std::shared_ptr<Storage> storage = allocateStorage<Storage>();
        T *native = ::new (static_cast<void *>(storage->bytes)) T(std::forward<A>(args)...);
        storage->destroy = &destroyStored<T>;
        attachShared(s, std::shared_ptr<const void>(std::move(storage), native), typeid(T));
        return native;
    }
}

// ---- converters for bound classes -----------------------------------------------------------------------------

// A bound class passed by pointer: undefined and null give null; an object of the class (or a subclass) its
// native object (null when it has none); an object of another class, or any other value, fails. Results are
// wrapped (engine objects counted).
template <typename T>
struct Conv<T *> {
    static constexpr bool fallible = true;
    static constexpr bool kBoundObject = true; // the kit's bodies read and wrap these through ObjectPointer
    static void script(ScriptForm &f) {
        f.boundClass(typeid(std::remove_const_t<T>));
        f.text(f.isResult() ? " or null" : ", undefined or null");
    }
    static bool from(const se::Value &v, T *&out) {
        out = nullptr;
        if (v.isNullOrUndefined()) return true;
        if (!v.isObject()) return false;
        bool foreign = false;
        out = se::nativeOf<std::remove_const_t<T>>(v.asObject(), &foreign);
        return !foreign;
    }
    static bool to(T *value, se::Value &out) { return wrap<T>(value, out); }
};

// An object a native holder shares with script. From script, only an object of the class (or a subclass) whose
// script object shares its native object gives it; undefined, null and anything else fail.
template <typename T>
struct Conv<std::shared_ptr<T>> {
    static constexpr bool fallible = true;
    using M = std::remove_const_t<T>;
    static void script(ScriptForm &f) {
        f.boundClass(typeid(M));
        if (f.isResult()) f.text(" or null");
    }
    static bool from(const se::Value &v, std::shared_ptr<T> &out) {
        out.reset();
        if (!v.isObject() || !se::nativeOf<M>(v.asObject())) return false;
        if (auto *shared = dynamic_cast<se::SharedPtrPrivateObject *>(v.asObject()->privateObject())) {
            out = shared->sharedPointer<T>();
        }
        return out != nullptr;
    }
    static bool to(const std::shared_ptr<T> &value, se::Value &out) { return wrapShared(value, out); }
};

// A counted field: to script its object (counted, wrapCounted); from script an object of the class replaces it (a reference
// taken on the new one, the old one released). Undefined and null leave the field as it was; an object without
// native object, one of another class and any other value fail.
template <typename T>
struct Conv<qz::IntrusivePtr<T>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { Conv<T *>::script(f); }
    static bool from(const se::Value &v, qz::IntrusivePtr<T> &out) {
        if (v.isNullOrUndefined()) return true;
        T *native = nullptr;
        if (!Conv<T *>::from(v, native) || !native) return false;
        out = native;
        return true;
    }
    static bool to(const qz::IntrusivePtr<T> &value, se::Value &out) { return wrapCounted<T>(value.get(), out); }
};

// A native object that the member's native object remembers by plain pointer: the this-object keeps the
// argument's script object alive (Remembered), or lets it go (Forgotten), so that what is remembered cannot be collected
// while it is used.
template <typename T>
struct Remembered {};
template <typename T>
struct Forgotten {};
template <typename T>
struct Conv<Remembered<T *>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { Conv<T *>::script(f); }
    static bool from(const se::Value &v, T *&out, se::Object *owner) {
        if (!Conv<T *>::from(v, out)) return false;
        if (out && owner) se::Object::keepAlive(owner, v.asObject());
        return true;
    }
};
template <typename T>
struct Conv<Forgotten<T *>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { Conv<T *>::script(f); }
    static bool from(const se::Value &v, T *&out, se::Object *owner) {
        if (!Conv<T *>::from(v, out)) return false;
        if (out && owner) se::Object::releaseKept(owner, v.asObject());
        return true;
    }
};

} // namespace jsb::kit
