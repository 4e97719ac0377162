#pragma once

// The binding kit: a unit of script bindings is constant data, one row per member in one constant array per
// class, and the kit runs every member through the frame all bound members share: the argument count, the native
// this-object through its class test, the arguments converted in order (the first failure ends the call), the
// native call, the result converted back. A failure writes the unit's lines ("[SE_ERROR]  (<unit>, <line>): wrong
// number of arguments...", "jsb: ERROR: File <unit>: Line: <line>, Function: <bound name>" and "Error processing
// arguments") and then "[ERROR] Failed to invoke <bound name>"; nothing is thrown into script. A this-object
// without native object makes a member do nothing; one of another class is the argument-error lines, never a cast.
//
// How to write a unit
// -------------------
// 1. Declare each record once: its fields with their converters, its rejection text and what a missing property
//    does (Record<T>, below; the math values are in jsb_math_conversions.h). The kit derives the plain-object
//    reading, the copy of a wrapped record, the record's script form and the accessors of its class
//    (recordRows<T>; joinRows(recordRows<T>, rows) when the class has other members too).
// 2. Write one constant array of rows per class, one row per member, in the order the class adds them. A row names
//    its member and the native member it calls; a tag after the name changes a conversion (jsb_conversions.h):
//        constexpr Row kFileUtilsRows[] = {
//            JSB_METHOD(isFileExist, &qz::FileUtils::isFileExist),
//            JSB_METHOD_AS(getFileSize, As<int32_t>, &qz::FileUtils::getFileSize),  // result as 32 bits
//            JSB_OVERLOADS(renameFile, kRenameForms), // JSB_FORM(number, fn) rows, tried by count in order
//            JSB_STATIC(getInstance, &qz::FileUtils::getInstance),
//            JSB_STATIC_OVERLOADS(play, kPlayForms),   // forms of a static member
//        };
//        constexpr Row kInfoRows[] = {
//            JSB_ACCESSOR(width, &qz::Info::width),                  // a data member
//            JSB_PROPERTY(name, &qz::Info::getName, &qz::Info::setName), // a getter and a setter
//            JSB_SETTER(scale, &qz::Info::setScale),                 // a setter only: reads give undefined
//            JSB_METHOD_WITH(reserve, Default, Args<Size>, &qz::Info::reserve), // a size from script
//        };
//    Constructors are rows as well: JSB_NEW(number, T, Args...) makes a T from the converted arguments,
//    JSB_MAKE(number, factory) attaches what a factory returns, JSB_NEW_ANY(T) does not look at its arguments,
//    JSB_NEW_EXACT(T, Args...) is the one form of a class and checks the count (JSB_MAKE_EXACT(factory) the same
//    for a factory), and
//    JSB_CONSTRUCTORS(forms) tries the forms of the call's count in order and ends in "Illegal arguments for
//    construction of <Class>". Engine objects (qz::RefCounted) are held counted, everything else shared.
//    A member whose behaviour no row carries is JSB_CUSTOM(kind, "name", body) (JSB_CUSTOM_ACCESSOR("name", get,
//    set) for an accessor): a body of its own in the unit, reported under the member's bound name like every
//    other. JSB_METHOD_ON and JSB_FORM_ON bind a free function taking the native this first (a default argument
//    filled in); JSB_STATIC_OVERLOADS are overloads on the constructor; Lenient<T> as a tag reads a record with
//    the lenient rule for missing properties whatever its own (the vector arguments of the scene classes).
//    Rows for what units would otherwise write by hand:
//        JSB_VIEW(name, get), JSB_VIEW_METHOD, JSB_VIEW_ON, JSB_VIEW_PROPERTY(_AS)  // a view of a record the
//                                                   // native object holds, which keeps its owner alive
//        JSB_PROPERTY_OF(SphereLight, range, &PointLight::getRange, &PointLight::setRange)  // a native base's
//                                                   // members on a class script does not see as its subclass
//        JSB_COPY(gfx::Viewport)                    // copy(other) from the record's declaration
//        JSB_MEMORY(vbBuffer, &load, &store)        // a pointer into script memory the native object keeps
//        JSB_METHOD_READING(initialize, &readFogInfo, &Fog::initialize)  // a fresh counted record read by hand
// 3. List the classes in registration order and make the unit; its registerAll is the registration callback:
//        constexpr ClassDef kClasses[] = {
//            classOf<qz::FileUtils>("FileUtils", "FileUtils", nullptr, kFileUtilsRows),
//            classOf<qz::Info>("Info", "Info", &kInfoNew, kInfoRows),
//        };
//        constinit Unit g_unit{"bindings/auto/jsb_x_auto.cpp", "jsb", "qz", kClasses};
//    A class that hangs on an earlier class's class object rather than on the namespace object is
//    nestedIn(classOf<T>(...), index of that class); its bound names start with the outer class's name.
//
// A class whose parent belongs to a unit registered earlier names it with withParent(classOf<...>(...), function
// giving its stored prototype); nestedIn(classOf<...>(...), "Outer") places a class on another class of the table.
//
// The script API's reference (docs/api, written by scripts/api-reference.sh) is made from the rows: each row's
// signature gives the forms its converters name (a converter of a unit's own names its form with
// `static void script(ScriptForm &)`, see jsb_conversions.h), and each member's one-line description is the
// `/// ` line directly above the row's first line, one line ending with a full stop:
//        /// The profile's name, by which `AudioEngine.getProfile` finds it.
//        JSB_ACCESSOR(name, &Profile::name),
// One row per line: rows a macro makes on one line share the line above. Record fields need none.
//
// Bound names come from the unit's native path ("qz" gives "js_qz_<Class>_<member>" with "_static", "_get" and
// "_set" for statics and accessor halves, "js_new_qz_<Native>" for constructors, "__SWIG_<n>" after a form), and
// are composed only when a failure is written. Each row carries its own source line for the messages.
//
// What it costs: a row points at its native member (`constant<&C::m>`), at the invoker of the member's type (its
// class as data, for the class test, and a thin thunk that calls it) and at a body made for the member's signature
// without its class: members of one signature share one body however many classes they belong to, and pointers
// to bound classes pass through the bodies as object pointers, so that a unit compiles in time proportional to
// its distinct signatures, while each member adds only its thunk. Each member kind has one V8 callback per
// signature: members whose arguments and result are numbers take a fast path that reads them straight from V8
// (about the cost of a bare V8 callback), every other member the callback of its kind that calls the row's body.
// JSB_METHOD_HOT and JSB_ACCESSOR_HOT give a member a callback of its own (the native call inlined); name each
// one beside the benchmark that shows it hot.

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
#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/HotReads.h"
#include "bindings/manual/JSBNativeDataHolder.h"
#include "bindings/manual/jsb_conversions.h"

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

// ---- records ----------------------------------------------------------------------------------------------------

// What a property that is missing, undefined or null does when a plain object is read as a record.
enum class Absent : uint8_t {
    Keep,   // the field keeps its value, silently
    Report, // "Property '%s' is not set" and the field keeps its value; a field that does not convert writes
            // "Convert property '%s' failed"; the record converts whatever was reported
    Fail,   // "Property '%s' is not set" for each, then the record's rejection text, and the conversion fails
};

// A record field: its property name, the member and the tag it converts by (Default: the member type's rule).
template <typename P, typename Tag>
struct Field {
    const char *name;
    P member;
    int line;
};
template <typename Tag = Default, typename C, typename T>
constexpr Field<T C::*, Tag> field(const char *name, T C::*member, int line) {
    return {name, member, line};
}

// The converter of a member of type N under a tag.
template <typename Tag, typename N>
struct ConvFor {
    using type = Conv<Tag>;
};
template <typename N>
struct ConvFor<Default, N> {
    using type = Conv<N>;
};
template <typename Tag, typename N>
using ConvOf = typename ConvFor<Tag, std::remove_cvref_t<N>>::type;

// One declaration per record, specialised for each record type:
//     template <> struct jsb::kit::Record<qz::Vec3> : jsb::kit::RecordTraits<qz::Vec3> {
//         static constexpr const char *name = "Vec3";          // "Convert parameter to Vec3 failed!"
//         static constexpr Absent absent = Absent::Fail;
//         static constexpr auto fields = std::make_tuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(z));
//     };
// From script: a value that is not an object writes the rejection text (when the record has a name) and fails; an
// object wrapping a native record of the record's class is copied whole; an object wrapping another class fails
// (records without a class of their own read its properties instead); a plain object is read field by field in
// declaration order, every field read whatever an earlier one did, a fallible field that fails failing the record.
// To script: a new plain object with the fields (and "type" when the record has a typeTag) when `plain`, else a new
// instance of the record's class over a heap copy that dies with it.
template <typename R>
struct Record;

template <typename R>
struct RecordTraits {
    using Type = R;
    static constexpr const char *name = nullptr;
    static constexpr Absent absent = Absent::Keep;
    static constexpr bool plain = false;
    static constexpr int typeTag = -1;
};

#define JSB_FIELD(member) ::jsb::kit::field(#member, &Type::member, __LINE__)
#define JSB_FIELD_AS(member, Tag) ::jsb::kit::field<Tag>(#member, &Type::member, __LINE__)

template <typename R>
concept HasRecord = requires { Record<R>::fields; };

[[gnu::cold]] void reportRejection(const char *recordName);
[[gnu::cold]] void reportPropertyNotSet(const char *property);
[[gnu::cold]] void reportPropertyFailed(const char *property);
bool readRecordProperty(se::Object *object, const char *name, se::Value &out);

// A record whose conversions compile once: the header that declares its Record<R> adds JSB_RECORD_ONCE(R) (inside
// namespace jsb::kit, before any use), and one source file JSB_RECORD_ONCE_DEFINE(R); every other file then calls
// that one copy of the field-by-field reading and writing instead of compiling it (and all it nests) again.
template <typename R>
struct Once;
template <typename R>
inline constexpr bool kOnce = false;

#define JSB_RECORD_ONCE(R)                                                                                         \
    template <>                                                                                                    \
    inline constexpr bool kOnce<R> = true;                                                                         \
    template <>                                                                                                    \
    struct Once<R> {                                                                                               \
        static bool from(const se::Value &v, R &out);                                                              \
        static bool to(const R &value, se::Value &out);                                                            \
        static void script(ScriptForm &f);                                                                         \
    }
#define JSB_RECORD_ONCE_DEFINE(R)                                                                                  \
    bool ::jsb::kit::Once<R>::from(const se::Value &v, R &out) {                                                   \
        return ::jsb::kit::Conv<R>::template readAs<::jsb::kit::Record<R>::absent>(v, out);                        \
    }                                                                                                              \
    bool ::jsb::kit::Once<R>::to(const R &value, se::Value &out) { return ::jsb::kit::Conv<R>::write(value, out); } \
    void ::jsb::kit::Once<R>::script(::jsb::kit::ScriptForm &f) { ::jsb::kit::Conv<R>::recordForm(f); }

template <typename R>
    requires HasRecord<R>
struct Conv<R> {
    static constexpr bool fallible = true;
    using D = Record<R>;

    static void script(ScriptForm &f) {
        if constexpr (kOnce<R>) {
            Once<R>::script(f);
        } else {
            recordForm(f);
        }
    }
    static void recordForm(ScriptForm &f) { f.record(typeid(R), D::name, D::plain, &fieldForms); }
    static void fieldForms(ScriptForm &f) {
        std::apply([&](const auto &...field) { (fieldForm(f, field), ...); }, D::fields);
    }

    static bool from(const se::Value &v, R &out) {
        if constexpr (kOnce<R>) {
            return Once<R>::from(v, out);
        } else {
            return readAs<D::absent>(v, out);
        }
    }

    // The reading with another rule for absent properties (Lenient<R> reads with Absent::Report).
    template <Absent A>
    static bool readAs(const se::Value &v, R &out) {
        if (!v.isObject()) {
            if (D::name) reportRejection(D::name);
            return false;
        }
        se::Object *object = v.asObject();
        if (object->nativePointer() && se::ClassRegistry::get<R>()) {
            R *native = se::nativeOf<R>(object);
            if (!native) return false;
            out = *native;
            return true;
        }
        return readFields<A>(object, out, std::make_index_sequence<std::tuple_size_v<decltype(D::fields)>>{});
    }

    static bool to(const R &value, se::Value &out) {
        if constexpr (kOnce<R>) {
            return Once<R>::to(value, out);
        } else {
            return write(value, out);
        }
    }
    static bool write(const R &value, se::Value &out) {
        if constexpr (D::plain) {
            se::Object *object = se::Object::newPlainObject();
            if (!object) return false;
            se::Value keep(object, true); // rooted while it is filled: a field's conversion may collect
            se::dropReference(object);
            bool ok = true;
            se::Value item;
            std::apply(
                [&](const auto &...f) {
                    ((ok = writeField(object, f, value, item) && ok), ...);
                },
                D::fields);
            if constexpr (D::typeTag >= 0) object->writeProperty("type", se::Value(static_cast<int32_t>(D::typeTag)));
            out.assignObject(object);
            return ok;
        } else {
            return wrap<R>(new R(value), out, Hold::RawOwned);
        }
    }

private:
    template <Absent A, size_t... I>
    static bool readFields(se::Object *object, R &out, std::index_sequence<I...>) {
        bool ok = true;
        bool absent = false;
        ((readField<A>(object, std::get<I>(D::fields), out, ok, absent)), ...);
        if (absent && A == Absent::Fail) {
            if (D::name) reportRejection(D::name);
            return false;
        }
        return ok;
    }
    template <Absent A, typename F>
    static void readField(se::Object *object, const F &f, R &out, bool &ok, bool &absent) {
        se::Value v;
        if (!readRecordProperty(object, f.name, v)) {
            if constexpr (A != Absent::Keep) reportPropertyNotSet(f.name);
            absent = true;
            return;
        }
        using C = ConvOf<typename FieldTag<F>::type, decltype(out.*(f.member))>;
        if (!C::from(v, out.*(f.member))) {
            if constexpr (A == Absent::Report) {
                reportPropertyFailed(f.name);
            } else {
                ok = false;
            }
        }
    }
    template <typename F>
    static bool writeField(se::Object *object, const F &f, const R &value, se::Value &item) {
        using C = ConvOf<typename FieldTag<F>::type, decltype(value.*(f.member))>;
        if (!C::to(value.*(f.member), item)) return false;
        object->writeProperty(f.name, item);
        return true;
    }
    template <typename F>
    struct FieldTag;
    template <typename P, typename Tag>
    struct FieldTag<Field<P, Tag>> {
        using type = Tag;
    };
    template <typename F>
    static void fieldForm(ScriptForm &f, const F &field) {
        using N = std::remove_cvref_t<decltype(std::declval<R &>().*(field.member))>;
        f.field(field.name, &scriptFormOf<ConvOf<typename FieldTag<F>::type, N>, N>);
    }
};

// A record read with the lenient rule whatever its own: a missing property writes "Property '%s' is not set" and
// leaves its field as it was, and the record converts (the vector and quaternion arguments and fields of the
// scene and geometry classes). Fields of a record class read under this tag are views, as under Default.
template <typename R>
struct Lenient {};
template <typename R>
struct Conv<Lenient<R>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { Conv<R>::script(f); }
    static bool from(const se::Value &v, R &out) { return Conv<R>::template readAs<Absent::Report>(v, out); }
    static bool to(const R &value, se::Value &out) { return Conv<R>::to(value, out); }
};
template <typename Tag>
inline constexpr bool kViewTag = std::is_same_v<Tag, Default>;
template <typename R>
inline constexpr bool kViewTag<Lenient<R>> = true;

// ---- argument storage -----------------------------------------------------------------------------------------

// What a parameter of native type P is converted into before the call, and how it is passed.
template <typename P>
struct Arg {
    using Store = std::remove_cvref_t<P>;
    static decltype(auto) pass(Store &s) {
        if constexpr (std::is_rvalue_reference_v<P> || !std::is_reference_v<P>) {
            return std::move(s);
        } else {
            return (s);
        }
    }
};
template <>
struct Arg<const char *> {
    using Store = std::string;
    static const char *pass(Store &s) { return s.c_str(); }
};
template <typename R>
    requires HasRecord<R>
struct Arg<const R *> {
    using Store = R;
    static const R *pass(Store &s) { return &s; }
};

// The tags a row gives its parameters, in order; Default (or a shorter list) keeps the parameter type's rule.
template <typename... T>
struct Args {};

template <typename Tags, size_t I>
struct TagAt {
    using type = Default;
};
template <typename T0, typename... T, size_t I>
struct TagAt<Args<T0, T...>, I> {
    using type = typename TagAt<Args<T...>, I - 1>::type;
};
template <typename T0, typename... T>
struct TagAt<Args<T0, T...>, 0> {
    using type = T0;
};

// Converts argument I into its store: through the tag's converter, handing the this-object on to converters that
// keep it (script callables).
template <typename C, typename S>
[[gnu::always_inline]] inline bool convertOne(const se::CallState &s, const se::Value &v, S &store) {
    if constexpr (requires { C::from(v, store, s.thisObject()); }) {
        return C::from(v, store, s.thisObject());
    } else {
        return C::from(v, store);
    }
}

template <typename Tags, typename... P, size_t... I>
[[gnu::always_inline]] inline bool convertArgs(const se::CallState &s, std::tuple<typename Arg<P>::Store...> &t,
                                               std::index_sequence<I...>) {
    const se::ValueArray &args = s.args();
    bool ok = true;
    // Conversions are chained: the first failure skips the rest.
    ((ok = ok && convertOne<ConvOf<typename TagAt<Tags, I>::type, typename Arg<P>::Store>>(s, args[I],
                                                                                          std::get<I>(t))),
     ...);
    return ok;
}

// ---- signatures -------------------------------------------------------------------------------------------------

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
template <typename C, typename R, typename... A>
struct Sig<R (C::*)(A...) noexcept> : Sig<R (C::*)(A...)> {};
template <typename C, typename R, typename... A>
struct Sig<R (C::*)(A...) const noexcept> : Sig<R (C::*)(A...)> {};
template <typename R, typename... A>
struct Sig<R (*)(A...)> {
    using Class = void;
    using Ret = R;
    static constexpr size_t arity = sizeof...(A);
    template <template <typename...> class L>
    using Params = L<A...>;
};
template <typename R, typename... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};

template <typename... P>
struct Pack {};

// A free function that takes the native this first, bound as a member: an adapter over a native member that no
// member pointer reaches as it is (a default argument, for one).
template <typename F>
struct OnThis {};
template <typename C, typename R, typename... A>
struct Sig<OnThis<R (*)(C *, A...)>> {
    using Class = C;
    using Ret = R;
    static constexpr size_t arity = sizeof...(A);
    template <template <typename...> class L>
    using Params = L<A...>;
};
template <typename F>
inline constexpr bool isOnThis = false;
template <typename F>
inline constexpr bool isOnThis<OnThis<F>> = true;

// The type of what a row's target points to: the member or function pointer itself.
template <typename F>
struct Callee {
    using type = F;
};
template <typename F>
struct Callee<OnThis<F>> {
    using type = F;
};

template <typename ResultTag, typename R>
[[gnu::always_inline]] inline bool storeResult(se::CallState &s, const Row &r, Half half, R &&value) {
    using C = ConvOf<ResultTag, R>;
    // A converter that shows the result as a view into the this-object's native object takes that object too, so
    // that the view keeps it alive.
    bool stored = false;
    if constexpr (requires { C::to(value, s.rval(), s.thisObject()); }) {
        stored = C::to(value, s.rval(), s.thisObject());
    } else {
        stored = C::to(value, s.rval());
    }
    if (!stored) {
        reportArguments(r, half);
        return false;
    }
    return true;
}

// ---- the native this: one checked path for every member ---------------------------------------------------------

// A native class as data: the class test of se::nativeOf for it, without code made for it.
using NativeType = se::ClassRegistry::Type;
template <typename C>
inline constexpr NativeType kNativeType = se::ClassRegistry::typeOf<C>();

// The native this of a member, through its class's test: missing gives null with `ok` true (the member does
// nothing); a this-object of another class fails the conversion, with the member's argument lines; one that was
// retired writes its reason.
void *nativeThisOf(const se::CallState &s, const Row &r, Half half, const NativeType &type, bool *ok);

template <typename C>
inline C *thisOf(const se::CallState &s, const Row &r, Half half, bool *ok) {
    return static_cast<C *>(nativeThisOf(s, r, half, kNativeType<C>, ok));
}

// What a thunk or fast path calls: the row's target, or the member itself when it was given as a template argument,
// known when the thunk is compiled so that the call is direct (and may inline).
template <typename P, auto Fixed>
[[gnu::always_inline]] inline P calleeOf(const void *target) {
    if constexpr (std::is_same_v<decltype(Fixed), std::nullptr_t>) {
        return *static_cast<const P *>(target);
    } else {
        return Fixed;
    }
}

// ---- bodies, one per signature without its class ----------------------------------------------------------------
//
// The frame of a member (count, this-object, arguments, call, result) does not depend on the member's class: a
// body is made once per signature R(P...) and its tags, and reaches the member through the row's invoker, a
// constant per member type that holds the class (as data, for the class test) and a thunk that calls the member,
// read from the row's target, on the native this. Members of one signature in any number of classes share one
// body and one fast callback; a class adds only its thunks.

// A pointer to a bound class (not a record) that a member takes or returns, with its converter the kit's own
// (Conv<T *>): the bodies pass it as an ObjectPointer, so that the members taking or returning pointers to
// different classes share one body too. The class test of each such argument and the wrapping of such a result
// are data of the invoker.
struct ObjectPointer {
    void *pointer{nullptr};
};
template <typename P>
constexpr bool isErasedPointer() {
    if constexpr (std::is_pointer_v<P> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<P>>>) {
        return std::is_same_v<typename Arg<P>::Store, P> && requires { Conv<P>::kBoundObject; };
    } else {
        return false;
    }
}
template <typename P>
inline constexpr bool kErasedPointer = isErasedPointer<P>();
template <typename Tag, typename P>
using Erased = std::conditional_t<std::is_same_v<Tag, Default> && kErasedPointer<P>, ObjectPointer, P>;

template <typename P>
[[gnu::always_inline]] inline P unerased(ObjectPointer object) {
    return static_cast<P>(object.pointer);
}
template <typename P, typename E>
[[gnu::always_inline]] inline E &&unerased(E &&value) {
    return static_cast<E &&>(value);
}
template <typename Tag, typename P>
constexpr NativeType erasedType() {
    if constexpr (std::is_same_v<Erased<Tag, P>, ObjectPointer>) {
        return kNativeType<std::remove_cv_t<std::remove_pointer_t<P>>>;
    } else {
        return NativeType{nullptr, nullptr};
    }
}
template <typename P>
bool wrapErased(void *native, se::Value &out) {
    return Conv<P>::to(static_cast<P>(native), out);
}

template <typename... T>
struct Types {};

template <typename R, typename... P>
struct Invoker {
    NativeType self; // a null slot: a free function, called without a this-object
    R (*call)(const void *target, void *self, P... args);
    // The class tests of the arguments passed as ObjectPointer (the others' are null), and the wrapping of a result
    // returned as one.
    std::array<NativeType, sizeof...(P)> objects;
    bool (*wrapResult)(void *native, se::Value &out);
};

// The thunks that call a member: they take and return what the body passes, the member's own types but for
// ObjectPointer. One per member type and class, kept as small as the call itself.
template <typename E, typename R>
[[gnu::always_inline]] inline ObjectPointer asObjectPointer(R result) {
    return ObjectPointer{const_cast<void *>(static_cast<const void *>(result))};
}
template <typename F, typename C, typename R, typename E, typename Params, typename Passed, auto Fn>
struct MemberThunk;
template <typename F, typename C, typename R, typename E, typename... P, typename... A, auto Fn>
struct MemberThunk<F, C, R, E, Types<P...>, Types<A...>, Fn> {
    static E call([[maybe_unused]] const void *target, void *self, A... args) {
        const F fn = calleeOf<F, Fn>(target);
        if constexpr (std::is_same_v<E, ObjectPointer>) {
            return asObjectPointer<E>((static_cast<C *>(self)->*fn)(unerased<P>(static_cast<A &&>(args))...));
        } else {
            return (static_cast<C *>(self)->*fn)(unerased<P>(static_cast<A &&>(args))...);
        }
    }
};
template <typename F, typename C, typename R, typename E, typename Params, typename Passed, auto Fn>
struct OnThisThunk;
template <typename F, typename C, typename R, typename E, typename... P, typename... A, auto Fn>
struct OnThisThunk<F, C, R, E, Types<P...>, Types<A...>, Fn> {
    static E call([[maybe_unused]] const void *target, void *self, A... args) {
        const F fn = calleeOf<F, Fn>(target);
        if constexpr (std::is_same_v<E, ObjectPointer>) {
            return asObjectPointer<E>(fn(static_cast<C *>(self), unerased<P>(static_cast<A &&>(args))...));
        } else {
            return fn(static_cast<C *>(self), unerased<P>(static_cast<A &&>(args))...);
        }
    }
};
template <typename F, typename C, typename R, typename E, typename Params, typename Passed, auto Fn>
struct FreeThunk;
template <typename F, typename C, typename R, typename E, typename... P, typename... A, auto Fn>
struct FreeThunk<F, C, R, E, Types<P...>, Types<A...>, Fn> {
    static E call([[maybe_unused]] const void *target, void *, A... args) {
        const F fn = calleeOf<F, Fn>(target);
        if constexpr (std::is_same_v<E, ObjectPointer>) {
            return asObjectPointer<E>(fn(unerased<P>(static_cast<A &&>(args))...));
        } else {
            return fn(unerased<P>(static_cast<A &&>(args))...);
        }
    }
};

// The invoker of a member of type F (a member or function pointer, or OnThis<function pointer>), called on a
// native this of class C (the member's own class, or a class that derives from it natively), with the tags of its
// row (pointers converted under a tag of their own stay what they are).
template <typename F, typename C, typename ResultTag, typename Tags, auto Fn, typename... P, size_t... I>
constexpr auto makeInvoker(Pack<P...>, std::index_sequence<I...>) {
    using R = typename Sig<F>::Ret;
    using E = std::conditional_t<std::is_void_v<R>, void, Erased<ResultTag, R>>;
    using Inv = Invoker<E, Erased<typename TagAt<Tags, I>::type, P>...>;
    using Target = typename Callee<F>::type;
    using Passed = Types<Erased<typename TagAt<Tags, I>::type, P>...>;
    constexpr std::array<NativeType, sizeof...(P)> objects{erasedType<typename TagAt<Tags, I>::type, P>()...};
    bool (*wrapResult)(void *, se::Value &) = nullptr;
    if constexpr (std::is_same_v<E, ObjectPointer>) wrapResult = &wrapErased<R>;
    if constexpr (isOnThis<F>) {
        return Inv{kNativeType<C>, &OnThisThunk<Target, C, R, E, Types<P...>, Passed, Fn>::call, objects, wrapResult};
    } else if constexpr (std::is_void_v<C>) {
        return Inv{NativeType{nullptr, nullptr}, &FreeThunk<Target, C, R, E, Types<P...>, Passed, Fn>::call, objects,
                   wrapResult};
    } else {
        return Inv{kNativeType<C>, &MemberThunk<Target, C, R, E, Types<P...>, Passed, Fn>::call, objects, wrapResult};
    }
}
// `Fn` is the member itself when the row was given it as a template argument (fixed<&C::m>): its thunk then calls
// it directly; by default the thunk reads it from the row's target.
template <typename F, typename C = typename Sig<F>::Class, typename ResultTag = Default, typename Tags = Args<>,
          auto Fn = nullptr>
inline constexpr auto kInvoker = makeInvoker<F, C, ResultTag, Tags, Fn>(typename Sig<F>::template Params<Pack>{},
                                                                       std::make_index_sequence<Sig<F>::arity>{});

// An object pointer argument read as Conv<T *> reads it, through the class test of its type: undefined and null
// give null; an object of the class (or a subclass) its native object; anything else fails.
bool readObjectPointer(const se::Value &v, ObjectPointer &out, const NativeType &type);

template <typename Tags, size_t I, typename P, typename S>
[[gnu::always_inline]] inline bool convertInvoked(const se::CallState &s, const se::Value &v, S &store,
                                                  const NativeType &type) {
    if constexpr (std::is_same_v<P, ObjectPointer>) {
        return readObjectPointer(v, store, type);
    } else {
        return convertOne<ConvOf<typename TagAt<Tags, I>::type, S>>(s, v, store);
    }
}

// The frame over an invoker: `Check` counts the arguments first (forms skip it: the dispatcher chose them by
// count); `H` says which half of the row runs (an accessor's setter calls the row's setTarget).
template <typename ResultTag, typename Tags, Half H, bool Check, typename R, typename... P>
bool invokeBody(se::CallState &s, const Row &r, const Invoker<R, P...> &m) {
    if constexpr (Check) {
        if (s.argc() != sizeof...(P)) [[unlikely]] return countMismatch(s, r, sizeof...(P));
    }
    void *self = nullptr;
    if (m.self.slot) {
        bool ok = true;
        self = nativeThisOf(s, r, H, m.self, &ok);
        if (!self) return ok;
    }
    std::tuple<typename Arg<P>::Store...> t;
    if constexpr (sizeof...(P) > 0) {
        // Conversions are chained: the first failure skips the rest.
        const bool converted = [&]<size_t... I>(std::index_sequence<I...>) {
            const se::ValueArray &args = s.args();
            bool ok = true;
            ((ok = ok && convertInvoked<Tags, I, P>(s, args[I], std::get<I>(t), m.objects[I])), ...);
            return ok;
        }(std::index_sequence_for<P...>{});
        if (!converted) {
            reportArguments(r, H);
            return false;
        }
    }
    const void *target = H == Half::Setter ? r.setTarget : r.target;
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return m.call(target, self, Arg<P>::pass(std::get<I>(t))...);
    };
    if constexpr (std::is_void_v<R>) {
        call(std::index_sequence_for<P...>{});
        return true;
    } else if constexpr (std::is_same_v<R, ObjectPointer>) {
        if (!m.wrapResult(call(std::index_sequence_for<P...>{}).pointer, s.rval())) {
            reportArguments(r, H);
            return false;
        }
        return true;
    } else {
        return storeResult<ResultTag>(s, r, H, call(std::index_sequence_for<P...>{}));
    }
}

// The bodies rows carry: the frame over the row's own invoker (its setter's for the setter half).
template <typename ResultTag, typename Tags, Half H, bool Check, typename R, typename... P>
bool rowBody(se::CallState &s, const Row &r) {
    const void *invoker = H == Half::Setter ? r.setInvoker : r.invoker;
    return invokeBody<ResultTag, Tags, H, Check>(s, r, *static_cast<const Invoker<R, P...> *>(invoker));
}
template <typename ResultTag, typename Tags, Half H, bool Check, typename R, typename... P>
constexpr Body rowBodyFor(const Invoker<R, P...> &) {
    return &rowBody<ResultTag, Tags, H, Check, R, P...>;
}

// The body of a member of type F for rows a unit makes itself (their invoker is not in the row): methods and
// statics; `Check` false for forms, whose count the dispatcher chose them by.
template <typename F, typename ResultTag = Default, typename Tags = Args<>, bool Check = true>
bool methodBody(se::CallState &s, const Row &r) {
    return invokeBody<ResultTag, Tags, Half::Main, Check>(s, r, kInvoker<F, typename Sig<F>::Class, ResultTag, Tags>);
}

// Field accessors.
template <typename P>
struct FieldOf;
template <typename C, typename T>
struct FieldOf<T C::*> {
    using Class = C;
    using Type = T;
};

// A field's invoker: its class and a thunk giving the field's address in the native this.
template <typename T>
struct FieldInvoker {
    NativeType self;
    T *(*at)(const void *target, void *self);
};
template <typename P, typename C, typename T, auto Fn>
T *fieldAt([[maybe_unused]] const void *target, void *self) {
    return &(static_cast<C *>(self)->*calleeOf<P, Fn>(target));
}
template <typename P, auto Fn = nullptr>
inline constexpr FieldInvoker<typename FieldOf<P>::Type> kFieldInvoker{
    kNativeType<typename FieldOf<P>::Class>, &fieldAt<P, typename FieldOf<P>::Class, typename FieldOf<P>::Type, Fn>};

// Whether a field of type T is shown as a view under a tag: with View, or by default (or leniently read) a record
// without plain form.
template <typename Tag, typename T>
constexpr bool isView() {
    if constexpr (std::is_same_v<Tag, View>) {
        return true;
    } else if constexpr (kViewTag<Tag> && HasRecord<T>) {
        return !Record<T>::plain;
    } else {
        return false;
    }
}

// A view of `record`, which lives inside the this-object's native object: changes made through it reach the
// native object, reading again gives the same script object, and the view keeps its owner's script object (so the
// memory it views) alive. Fails, with the member's argument lines, when no script object can be made for it.
template <typename T>
bool viewOf(T *record, se::Value &out, se::Object *owner) {
    if (!wrap<std::remove_const_t<T>>(const_cast<std::remove_const_t<T> *>(record), out)) return false;
    if (out.isObject() && owner) se::Object::tieLifetime(out.asObject(), owner);
    return true;
}
template <typename T>
bool storeView(se::CallState &s, const Row &r, T *record) {
    if (!viewOf(record, s.rval(), s.thisObject())) {
        reportArguments(r);
        return false;
    }
    return true;
}
// A table the native object holds, as a new plain object whose entries are views of the table's entries, named by
// their keys (numbers in decimal), each keeping `owner` alive.
template <typename M>
bool viewsByKey(M &table, se::Value &out, se::Object *owner) {
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value keep(object, true); // rooted while it is filled: making a view may collect
    se::dropReference(object);
    se::Value view;
    for (auto &[key, entry] : table) {
        if (!viewOf(&entry, view, owner)) return false;
        if constexpr (std::is_same_v<std::decay_t<decltype(key)>, std::string>) {
            object->writeProperty(key, view);
        } else {
            object->writeProperty(std::to_string(key), view);
        }
    }
    out = keep;
    return true;
}

// Result tags for what a native object holds: HeldView shows a pointer (null gives null) or reference result as a
// view tied to the this-object (for forms and converters; a plain member takes the view rows below), HeldViews a
// table as views by key, and HeldBuffer the script ArrayBuffer a native object keeps for memory it shares with
// script (a native object without one fails).
struct HeldView {};
struct HeldViews {};
struct HeldBuffer {};
template <>
struct Conv<HeldView> {
    template <typename N>
    static void script(ScriptForm &f) {
        f.boundClass(typeid(std::remove_cv_t<std::remove_pointer_t<N>>));
        f.text(std::is_pointer_v<N> ? " (a view of the native object's own) or null"
                                    : " (a view of the native object's own)");
    }
    template <typename T>
    static bool to(T *value, se::Value &out, se::Object *owner) {
        return viewOf(value, out, owner);
    }
    template <typename T>
        requires(!std::is_pointer_v<T>)
    static bool to(T &value, se::Value &out, se::Object *owner) {
        return viewOf(&value, out, owner);
    }
};
template <>
struct Conv<HeldViews> {
    template <typename M>
    static void script(ScriptForm &f) {
        f.text("object by key of views of ");
        f.boundClass(typeid(typename M::mapped_type));
    }
    template <typename M>
    static bool to(M &table, se::Value &out, se::Object *owner) {
        return viewsByKey(table, out, owner);
    }
};
template <>
struct Conv<HeldBuffer> {
    static void script(ScriptForm &f) { f.text("ArrayBuffer (the memory the native object shares with script)"); }
    static bool to(se::Object *buffer, se::Value &out) {
        if (!buffer) return false;
        out.assignObject(buffer);
        return true;
    }
};

template <typename T, typename Tag>
bool fieldGet(se::CallState &s, const Row &r, const FieldInvoker<T> &m) {
    bool ok = true;
    void *self = nativeThisOf(s, r, Half::Main, m.self, &ok);
    if (!self) return ok;
    T &field = *m.at(r.target, self);
    if constexpr (requires { ConvOf<Tag, T>::show(field, s.rval(), s.thisObject()); }) {
        // A converter that decides itself what of the field it shows as views (an optional record, a map of
        // records), given the field and its owner's script object, which its views keep alive.
        if (!ConvOf<Tag, T>::show(field, s.rval(), s.thisObject())) {
            reportArguments(r);
            return false;
        }
        return true;
    } else if constexpr (isView<Tag, T>()) {
        return storeView<T>(s, r, &field);
    } else {
        return storeResult<Tag>(s, r, Half::Main, field);
    }
}

template <typename T, typename Tag>
bool fieldSet(se::CallState &s, const Row &r, const FieldInvoker<T> &m) {
    bool ok = true;
    void *self = nativeThisOf(s, r, Half::Setter, m.self, &ok);
    if (!self) return ok;
    if (!convertOne<ConvOf<Tag, T>>(s, s.args()[0], *m.at(r.setTarget, self))) {
        reportArguments(r, Half::Setter);
        return false;
    }
    return true;
}

template <typename T, typename Tag>
bool rowFieldGet(se::CallState &s, const Row &r) {
    return fieldGet<T, Tag>(s, r, *static_cast<const FieldInvoker<T> *>(r.invoker));
}
template <typename T, typename Tag>
bool rowFieldSet(se::CallState &s, const Row &r) {
    return fieldSet<T, Tag>(s, r, *static_cast<const FieldInvoker<T> *>(r.setInvoker));
}

// The bodies of member types for rows a unit makes itself.
template <typename P, typename Tag = Default>
bool fieldGetBody(se::CallState &s, const Row &r) {
    return fieldGet<typename FieldOf<P>::Type, Tag>(s, r, kFieldInvoker<P>);
}
template <typename P, typename Tag = Default>
bool fieldSetBody(se::CallState &s, const Row &r) {
    return fieldSet<typename FieldOf<P>::Type, Tag>(s, r, kFieldInvoker<P>);
}
// Accessors over a getter and a setter method: the value is converted into a temporary, so that a failed
// conversion leaves the member as it was.
template <typename G, typename Tag = Default>
bool propertyGetBody(se::CallState &s, const Row &r) {
    return invokeBody<Tag, Args<>, Half::Main, false>(s, r, kInvoker<G, typename Sig<G>::Class, Tag>);
}
template <typename P, typename Tag = Default>
bool propertySetBody(se::CallState &s, const Row &r) {
    return invokeBody<Default, Args<Tag>, Half::Setter, false>(s, r,
                                                               kInvoker<P, typename Sig<P>::Class, Default, Args<Tag>>);
}
// Accessors over free functions that take the native this first: adapters where no native getter or setter
// has the accessor's shape.
template <typename G, typename Tag = Default>
bool propertyOnGetBody(se::CallState &s, const Row &r) {
    return invokeBody<Tag, Args<>, Half::Main, false>(s, r,
                                                      kInvoker<OnThis<G>, typename Sig<OnThis<G>>::Class, Tag>);
}
template <typename P, typename Tag = Default>
bool propertyOnSetBody(se::CallState &s, const Row &r) {
    return invokeBody<Default, Args<Tag>, Half::Setter, false>(
        s, r, kInvoker<OnThis<P>, typename Sig<OnThis<P>>::Class, Default, Args<Tag>>);
}

// Constructor forms: a T made from the converted arguments, or what a factory returns (a T by value, or a T made
// with new), attached to the script object being constructed.
template <typename T, typename... A>
bool newBody(se::CallState &s, const Row &r) {
    std::tuple<typename Arg<A>::Store...> t;
    if constexpr (sizeof...(A) > 0) {
        if (!convertArgs<Args<>, A...>(s, t, std::index_sequence_for<A...>{})) {
            reportArguments(r);
            return false;
        }
    }
    [&]<size_t... I>(std::index_sequence<I...>) {
        attachNew<T>(s, Arg<A>::pass(std::get<I>(t))...);
    }(std::index_sequence_for<A...>{});
    return true;
}

// A constructor form taking N arguments of one type (nine or sixteen matrix elements).
template <typename T, typename E, size_t... I>
constexpr Row repeatedNewForm(int number, int line, std::index_sequence<I...>);

template <typename F>
bool makeBody(se::CallState &s, const Row &r) {
    using S = Sig<F>;
    using T = std::remove_pointer_t<std::remove_cvref_t<typename S::Ret>>;
    const F fn = *static_cast<const F *>(r.target);
    auto call = [&]<typename... P>(Pack<P...>) {
        std::tuple<typename Arg<P>::Store...> t;
        if constexpr (sizeof...(P) > 0) {
            if (!convertArgs<Args<>, P...>(s, t, std::index_sequence_for<P...>{})) {
                reportArguments(r);
                return false;
            }
        }
        auto made = [&]<size_t... I>(std::index_sequence<I...>) { return fn(Arg<P>::pass(std::get<I>(t))...); };
        if constexpr (std::is_pointer_v<typename S::Ret>) {
            T *native = made(std::index_sequence_for<P...>{});
            if (!native) return false;
            attachMade(s, native);
        } else {
            attachNew<T>(s, made(std::index_sequence_for<P...>{}));
        }
        return true;
    };
    return call(typename S::template Params<Pack>{});
}

// Overloads: the forms with the call's count are tried in order; the first success ends the call. None left:
// " (%s, %d): wrong number of arguments: %d".
bool overloadBody(se::CallState &s, const Row &r);
// Constructors with forms: as overloads, ending in " (%s, %d): Illegal arguments for construction of <Class>".
bool constructorBody(se::CallState &s, const Row &r);

// ---- V8 callbacks: one per member kind and signature -------------------------------------------------------------

// Every member of one signature shares the callback made for its kind and signature; the row in the callback's
// data says which member it is. Members whose arguments are numbers, texts, enumerations, bound objects or records
// take a fast path that reads them straight from V8's callback information; any other case (a wrong count, a
// receiver without native object or of another class, an argument of another kind) and every other signature go
// through the call wrapper and the body, which write the messages. A hot member's own callback (`Fixed`, below) is
// the same with the member known when it is compiled, so that the native call inlines too.

inline const Row *rowOf(const se::CallbackInfo &info) {
    return static_cast<const Row *>(se::internal::callbackDataOf(info));
}

// Numbers (other than 64-bit integers, which go to script as big integers) and booleans.
template <typename T, typename U = std::remove_cvref_t<T>>
inline constexpr bool kNumeric =
    std::is_floating_point_v<U> || (std::is_integral_v<U> && sizeof(std::conditional_t<std::is_integral_v<U>, U, char>) <= 4);

// A native object of a registered class, passed by pointer: read from the argument's script object through the
// class test of se::nativeOf, like Conv<T *> reads it.
template <typename T, typename U = std::remove_cvref_t<T>>
inline constexpr bool kObjectPointer =
    std::is_pointer_v<U> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<U>>>;
// Enumerations read by the plain rule (the number as a 32-bit integer); an enumeration a unit gives a rule of its
// own (one refusing numbers outside its members) takes the full path.
template <typename T, typename U = std::remove_cvref_t<T>>
inline constexpr bool kFastEnum = std::is_enum_v<U> && requires { Conv<U>::kPlainEnum; };
// Text parameters: a script string is read as the full path reads it; numbers, undefined and null, which that path
// turns into text, go there.
template <typename T>
inline constexpr bool kFastText = std::is_same_v<std::remove_cvref_t<T>, std::string>;
template <typename T>
inline constexpr bool kFastArgument = kNumeric<T> || kObjectPointer<T> || kFastEnum<T> || kFastText<T>;

template <typename F>
struct FastSig : std::false_type {};
template <typename C, typename R, typename... A>
struct FastSig<R (C::*)(A...)> : std::bool_constant<(std::is_void_v<R> || kNumeric<R>) && (kFastArgument<A> && ...)> {};
template <typename C, typename R, typename... A>
struct FastSig<R (C::*)(A...) const> : FastSig<R (C::*)(A...)> {};
template <typename R, typename... A>
struct FastSig<R (*)(A...)> : std::bool_constant<(std::is_void_v<R> || kNumeric<R>) && (kFastArgument<A> && ...)> {};

// The rows over invokers take the fast path with any result their converter stores (a wrapped object, a tagged
// result): what differs from the full path is reading the arguments, not storing the result.
// Records (a colour, a light) are read there too, after every other argument read: their converters may write
// lines, so they run only once the call can no longer go to the full path, and a failure writes the lines the full
// call writes. A unit marks a record converter of its own with kFastRecord.
template <typename T, typename U = std::remove_cvref_t<T>>
inline constexpr bool kFastRecord = !std::is_pointer_v<U> && (HasRecord<U> || requires { Conv<U>::kFastRecord; });
template <typename... A>
struct AllFastArguments : std::bool_constant<((kFastArgument<A> || kFastRecord<A>) && ...)> {};

// Argument i as a T; false (leaving the call to the full path and its messages) for anything but a number (a string
// for a text), or for an object pointer anything but a script object wrapping a native object of the class.
template <typename T>
[[gnu::always_inline]] inline bool fastArgument(const se::CallbackInfo &info, int i, T &out) {
    if constexpr (kFastText<T>) {
        v8::Local<v8::Value> arg = info[i];
        if (!arg->IsString()) return false;
        se::internal::textOf(info.GetIsolate(), arg.As<v8::String>(), &out);
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        double d = 0;
        if (!se::internal::numberArgument(info, i, &d)) return false;
        out = static_cast<T>(wrapToInt32(d));
        return true;
    } else if constexpr (kObjectPointer<T>) {
        v8::Local<v8::Value> arg = info[i];
        if (!arg->IsObject()) return false;
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        out = se::nativeOf<Pointee>(se::internal::linkedObjectOf(arg.As<v8::Object>()));
        return out != nullptr;
    } else {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) {
            // A flag is mostly given as true or false, which read as themselves.
            using I = v8::internal::Internals;
            const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*info[i]);
            v8::Isolate *isolate = info.GetIsolate();
            if (raw == *reinterpret_cast<const v8::internal::Address *>(I::GetRoot(isolate, I::kTrueValueRootIndex))) {
                out = true;
                return true;
            }
            if (raw == *reinterpret_cast<const v8::internal::Address *>(I::GetRoot(isolate, I::kFalseValueRootIndex))) {
                out = false;
                return true;
            }
        }
        double d = 0;
        if (!se::internal::numberArgument(info, i, &d)) return false;
        out = fromNumber<T>(d);
        return true;
    }
}

// An argument the invoker passes as an ObjectPointer, tested against the class of its type.
template <typename T>
[[gnu::always_inline]] inline bool fastArgument(const se::CallbackInfo &info, int i, T &out, const NativeType &) {
    return fastArgument(info, i, out);
}
[[gnu::always_inline]] inline bool fastArgument(const se::CallbackInfo &info, int i, ObjectPointer &out,
                                                const NativeType &type) {
    v8::Local<v8::Value> arg = info[i];
    if (!arg->IsObject()) return false;
    out.pointer = se::nativeOf(se::internal::linkedObjectOf(arg.As<v8::Object>()), type);
    return out.pointer != nullptr;
}

// A record argument, read by its converter from the argument's value as the full call reads it.
template <typename R>
[[gnu::always_inline]] inline bool fastRecord(const se::CallbackInfo &info, int i, R &out) {
    se::Value v;
    se::internal::collectArgument(info.GetIsolate(), info[i], v);
    return Conv<R>::from(v, out);
}

// The two rounds over the arguments of a call with records: the others first, then the records.
template <typename P, typename S>
[[gnu::always_inline]] inline bool fastArgumentOf(const se::CallbackInfo &info, int i, S &store,
                                                  const NativeType &type) {
    if constexpr (kFastRecord<P>) {
        return true;
    } else {
        return fastArgument(info, i, store, type);
    }
}
template <typename P, typename S>
[[gnu::always_inline]] inline bool fastRecordOf(const se::CallbackInfo &info, int i, S &store) {
    if constexpr (kFastRecord<P>) {
        return fastRecord(info, i, store);
    } else {
        return true;
    }
}

// A converted argument handed to a parameter of type P: moved into a parameter taken by value or as an rvalue.
template <typename P, typename S>
[[gnu::always_inline]] inline decltype(auto) fastPass(S &store) {
    if constexpr (std::is_lvalue_reference_v<P>) {
        return (store);
    } else {
        return std::move(store);
    }
}

template <typename R>
[[gnu::always_inline]] inline void fastResult(const se::CallbackInfo &info, const R &result) {
    if constexpr (std::is_same_v<std::remove_cvref_t<R>, bool>) {
        se::internal::storeBooleanResult(info, result);
    } else {
        se::internal::storeNumberResult(info, static_cast<double>(result));
    }
}

// The whole call, when the count is right, the receiver wraps a native object of the class and every argument is
// a number; false before anything ran otherwise.
template <typename F, auto Fixed, typename... P>
[[gnu::always_inline]] inline bool fastCall(const se::CallbackInfo &info, const Row *row, Pack<P...>) {
    using S = Sig<F>;
    if (se::internal::argumentCount(info) != static_cast<int>(sizeof...(P))) return false;
    typename S::Class *self = nullptr;
    if constexpr (!std::is_void_v<typename S::Class>) {
        self = se::nativeOf<typename S::Class>(se::internal::receiverOf(info));
        if (!self) return false;
    }
    std::tuple<std::remove_cvref_t<P>...> args;
    bool ok = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((ok = ok && fastArgument(info, static_cast<int>(I), std::get<I>(args))), ...);
    }(std::index_sequence_for<P...>{});
    if (!ok) return false;
    const F fn = calleeOf<F, Fixed>(row->target);
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        if constexpr (std::is_void_v<typename S::Class>) {
            return fn(fastPass<P>(std::get<I>(args))...);
        } else {
            return (self->*fn)(fastPass<P>(std::get<I>(args))...);
        }
    };
    if constexpr (std::is_void_v<typename S::Ret>) {
        call(std::index_sequence_for<P...>{});
    } else {
        fastResult(info, call(std::index_sequence_for<P...>{}));
    }
    return true;
}

// The callbacks of the row's bodies through the call wrapper: every member's full path, and the only path of
// hand-written bodies and dispatchers.
void bodyMethodCallback(const se::CallbackInfo &info);
void bodyGetterCallback(const se::CallbackInfo &info);
void bodySetterCallback(const se::CallbackInfo &info);

// A hand-written method with a fast path of its own, for members a benchmark shows hot: `Fast` does the whole call
// when it can, before anything else runs, and answers whether it did; otherwise the row's body runs as for any
// hand-written row, and writes the messages.
template <bool (*Fast)(const se::CallbackInfo &)>
void fastThenBodyCallback(const se::CallbackInfo &info) {
    if (Fast(info)) return;
    bodyMethodCallback(info);
}

template <typename F, typename ResultTag, typename Tags, auto Fixed = nullptr>
void methodCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    if constexpr (FastSig<F>::value && std::is_same_v<ResultTag, Default> && std::is_same_v<Tags, Args<>>) {
        if (fastCall<F, Fixed>(info, row, typename Sig<F>::template Params<Pack>{})) return;
    }
    bodyMethodCallback(info);
}

template <typename P, typename Tag, auto Fixed = nullptr>
void fieldGetCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    using F = FieldOf<P>;
    if constexpr (kNumeric<typename F::Type> && std::is_same_v<Tag, Default>) {
        if (auto *self = se::nativeOf<typename F::Class>(se::internal::receiverOf(info))) {
            fastResult(info, self->*calleeOf<P, Fixed>(row->target));
            return;
        }
    }
    bodyGetterCallback(info);
}

template <typename P, typename Tag, auto Fixed = nullptr>
void fieldSetCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    using F = FieldOf<P>;
    if constexpr (kNumeric<typename F::Type> && std::is_same_v<Tag, Default>) {
        if (se::internal::argumentCount(info) > 0) {
            if (auto *self = se::nativeOf<typename F::Class>(se::internal::receiverOf(info))) {
                if (fastArgument(info, 0, self->*calleeOf<P, Fixed>(row->setTarget))) return;
            }
        }
    }
    bodySetterCallback(info);
}

// A result the fast path stores through its converter, as the full path's storeResult does; a failure writes the
// lines the full path writes then (the call has run, so the full path cannot take over). `row` is the member's
// row or the form that ran; an overload's own row is what the callback was bound with.
[[gnu::cold]] void reportFastCallFailed(const se::CallbackInfo &info, const Row &ran);
// Whether a failure of `ran` ends the call as the full call would end it: a member's row, or the last form of its
// count (the full call tries the next form of the count after a form that fails).
bool endsTheCall(const se::CallbackInfo &info, const Row &ran);
template <typename ResultTag, typename R>
[[gnu::always_inline]] inline void fastStore(const se::CallbackInfo &info, const Row &ran, R &&value) {
    using C = ConvOf<ResultTag, R>;
    se::Value out;
    bool stored = false;
    if constexpr (requires(se::Object *self) { C::to(value, out, self); }) {
        stored = C::to(value, out, se::internal::receiverOf(info));
    } else {
        stored = C::to(value, out);
    }
    if (!stored) [[unlikely]] {
        reportFastCallFailed(info, ran);
        return;
    }
    se::internal::storeResult(info, out);
}

// The same fast paths for every member of one signature, through the row's invoker: the class test reads the
// member's class from it as data, and its thunk makes the call.
template <typename ResultTag, typename R, typename... P>
[[gnu::always_inline]] inline bool fastInvoke(const se::CallbackInfo &info, const Row *row,
                                              const Invoker<R, P...> &m) {
    if (se::internal::argumentCount(info) != static_cast<int>(sizeof...(P))) return false;
    void *self = nullptr;
    if (m.self.slot) {
        self = se::nativeOf(se::internal::receiverOf(info), m.self);
        if (!self) return false;
    }
    std::tuple<std::remove_cvref_t<P>...> args;
    bool ok = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((ok = ok && fastArgumentOf<P>(info, static_cast<int>(I), std::get<I>(args), m.objects[I])), ...);
    }(std::index_sequence_for<P...>{});
    if (!ok) return false;
    if constexpr ((kFastRecord<P> || ...)) {
        if (!endsTheCall(info, *row)) return false;
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((ok = ok && fastRecordOf<P>(info, static_cast<int>(I), std::get<I>(args))), ...);
        }(std::index_sequence_for<P...>{});
        if (!ok) {
            reportFastCallFailed(info, *row);
            return true;
        }
    }
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return m.call(row->target, self, fastPass<P>(std::get<I>(args))...);
    };
    if constexpr (std::is_void_v<R>) {
        call(std::index_sequence_for<P...>{});
    } else if constexpr (std::is_same_v<R, ObjectPointer>) {
        se::Value out;
        if (!m.wrapResult(call(std::index_sequence_for<P...>{}).pointer, out)) [[unlikely]] {
            reportFastCallFailed(info, *row);
        } else {
            se::internal::storeResult(info, out);
        }
    } else if constexpr (std::is_same_v<ResultTag, Default> && kNumeric<R>) {
        fastResult(info, call(std::index_sequence_for<P...>{}));
    } else {
        fastStore<ResultTag>(info, *row, call(std::index_sequence_for<P...>{}));
    }
    return true;
}
template <typename ResultTag, typename R, typename... P>
void invokerCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    if (fastInvoke<ResultTag>(info, row, *static_cast<const Invoker<R, P...> *>(row->invoker))) return;
    bodyMethodCallback(info);
}
template <typename ResultTag, typename R, typename... P>
bool invokerFastForm(const se::CallbackInfo &info, const Row *form) {
    return fastInvoke<ResultTag>(info, form, *static_cast<const Invoker<R, P...> *>(form->invoker));
}
// Overloads: the first form taking the call's count, through its fast path when it has one; every other case
// through the overloads' body, which tries the forms in order and writes the messages.
void overloadsCallback(const se::CallbackInfo &info);
template <typename T>
void fieldInvokerGetCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    const auto &m = *static_cast<const FieldInvoker<T> *>(row->invoker);
    if (void *self = se::nativeOf(se::internal::receiverOf(info), m.self)) {
        fastResult(info, *m.at(row->target, self));
        return;
    }
    bodyGetterCallback(info);
}
template <typename T>
void fieldInvokerSetCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    const auto &m = *static_cast<const FieldInvoker<T> *>(row->setInvoker);
    if (se::internal::argumentCount(info) > 0) {
        if (void *self = se::nativeOf(se::internal::receiverOf(info), m.self)) {
            if (fastArgument(info, 0, *m.at(row->setTarget, self))) return;
        }
    }
    bodySetterCallback(info);
}

// The fast callbacks members get by default, one per signature and result tag; a member whose arguments the fast
// path does not read takes the callback of its kind, which calls the row's body (one instance serves them all).
template <bool Fast, typename ResultTag, typename R, typename... P>
constexpr se::NativeCallback fastCallbackOf(const Invoker<R, P...> &) {
    if constexpr (Fast) {
        return &invokerCallback<ResultTag, R, P...>;
    } else {
        return nullptr;
    }
}
template <bool Fast, typename ResultTag, typename R, typename... P>
constexpr FastForm fastFormOf(const Invoker<R, P...> &) {
    if constexpr (Fast) {
        return &invokerFastForm<ResultTag, R, P...>;
    } else {
        return nullptr;
    }
}
// Whether a row over an invoker of member type F takes the fast path: every argument one it reads and no tag on
// them (tagged arguments convert by their tag's rule, only the full path has it).
template <typename F, typename Tags>
inline constexpr bool kFastRow = Sig<F>::template Params<AllFastArguments>::value && std::is_same_v<Tags, Args<>>;
template <typename P, typename Tag>
constexpr se::NativeCallback fastGetterOf() {
    if constexpr (kNumeric<typename FieldOf<P>::Type> && std::is_same_v<Tag, Default>) {
        return &fieldInvokerGetCallback<typename FieldOf<P>::Type>;
    } else {
        return nullptr;
    }
}
template <typename P, typename Tag>
constexpr se::NativeCallback fastSetterOf() {
    if constexpr (kNumeric<typename FieldOf<P>::Type> && std::is_same_v<Tag, Default>) {
        return &fieldInvokerSetCallback<typename FieldOf<P>::Type>;
    } else {
        return nullptr;
    }
}

// ---- signatures: what a member takes and gives, for the reference ---------------------------------------------
//
// Made per signature without its class, like the bodies: a row points at the one constant of its argument and
// result types and tags, which holds the form writers of their converters (scriptFormOf). Constant data only: no
// code is made per member, and no call reads it.

// The form of a value of native type N converted under Tag.
template <typename Tag, typename N>
inline constexpr ScriptForm::Writer kFormOf = &scriptFormOf<ConvOf<Tag, N>, std::remove_cvref_t<N>>;
// A signature's writers as constant data (one slot more than there are, as arrays may not be empty).
template <ScriptForm::Writer... W>
inline constexpr ScriptForm::Writer kWriters[sizeof...(W) + 1] = {W..., nullptr};

template <typename ResultTag, typename R>
constexpr ScriptForm::Writer resultForm() {
    if constexpr (std::is_void_v<R>) {
        return nullptr;
    } else {
        return kFormOf<ResultTag, R>;
    }
}
template <typename ResultTag, typename Tags, typename R, typename... P, size_t... I>
constexpr Signature callSignature(std::index_sequence<I...>) {
    return Signature{kWriters<kFormOf<typename TagAt<Tags, I>::type, typename Arg<P>::Store>...>, sizeof...(P), 0,
                     resultForm<ResultTag, R>()};
}
template <typename ResultTag, typename Tags, typename R, typename... P>
inline constexpr Signature kCallSignatureOf = callSignature<ResultTag, Tags, R, P...>(std::index_sequence_for<P...>{});
template <typename ResultTag, typename Tags, typename F, typename... P>
constexpr const Signature *callSignatureOf(Pack<P...>) {
    return &kCallSignatureOf<ResultTag, Tags, typename Sig<F>::Ret, P...>;
}
template <typename ResultTag, typename Tags, typename F>
inline constexpr const Signature *kCallSignature =
    callSignatureOf<ResultTag, Tags, F>(typename Sig<F>::template Params<Pack>{});
// A record the native object holds, shown as a view of it; `Absent` says what a missing record gives (0: it is
// never missing, 1: null, 2: undefined).
template <typename T, int Absent>
void viewForm(ScriptForm &f) {
    f.boundClass(typeid(T));
    f.text(Absent == 0 ? " (a view of the native object's own)"
                       : (Absent == 1 ? " (a view of the native object's own) or null"
                                      : " (a view of the native object's own) or undefined"));
}
template <typename T, typename Tag>
constexpr ScriptForm::Writer fieldForm() {
    if constexpr (isView<Tag, T>()) {
        return &viewForm<T, 0>;
    } else {
        return kFormOf<Tag, T>;
    }
}
template <typename T, typename Tag, uint8_t Flags = 0>
inline constexpr Signature kFieldSignature{kWriters<kFormOf<Tag, T>>, 1, Flags, fieldForm<T, Tag>()};
template <typename... A>
inline constexpr Signature kNewSignature{kWriters<kFormOf<Default, typename Arg<A>::Store>...>, sizeof...(A), 0,
                                         nullptr};
template <typename... P>
constexpr const Signature *newSignatureOf(Pack<P...>) {
    return &kNewSignature<P...>;
}
inline constexpr Signature kAnySignature{nullptr, 0, Signature::kAnyArguments, nullptr};
// An accessor over a getter and a setter: the value read, and the value the setter takes (its first parameter).
template <ScriptForm::Writer Get, ScriptForm::Writer Set>
inline constexpr Signature kAccessorSignature{kWriters<Set>, 1, 0, Get};
template <typename... A>
struct FirstParam;
template <typename A, typename... R>
struct FirstParam<A, R...> {
    using type = A;
};
template <typename F>
using SetterValue = typename Arg<typename Sig<F>::template Params<FirstParam>::type>::Store;
template <typename R, int Absent>
inline constexpr Signature kViewSignature{
    nullptr, 0, 0, &viewForm<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<R>>>,
                             std::is_pointer_v<R> ? Absent : 0>};
template <typename R, typename ResultTag>
constexpr ScriptForm::Writer copyResultForm() {
    if constexpr (std::is_same_v<ResultTag, Default>) {
        return &viewForm<R, 0>;
    } else {
        return kFormOf<ResultTag, R>;
    }
}
template <typename R, typename ResultTag>
inline constexpr Signature kCopySignature{kWriters<kFormOf<Default, R>>, 1, 0, copyResultForm<R, ResultTag>()};
inline void memoryForm(ScriptForm &f) {
    f.text(f.isResult() ? "null (the memory cannot be read back)"
                        : "typed array, ArrayBuffer or native data holder, which the native object keeps");
}
inline constexpr Signature kMemoryAccessorSignature{kWriters<&memoryForm>, 1, 0, &memoryForm};
inline constexpr Signature kMemoryMethodSignature{kWriters<&memoryForm>, 1, 0, nullptr};
template <typename Info>
void readingForm(ScriptForm &f) {
    f.boundClass(typeid(Info));
    f.text(" or a plain object with its properties");
}
template <typename Info>
inline constexpr Signature kReadingSignature{kWriters<&readingForm<Info>>, 1, 0, nullptr};

// ---- rows from members ------------------------------------------------------------------------------------------

// The member a row function is given: a pointer to its constant (`&constant<&C::m>`, as units pass it), or the
// member as a template argument (`fixed<&C::m>`, as the row macros pass it), whose thunk then calls it directly.
// Either way the row's target points to the constant.
template <auto V>
struct Fixed {};
template <auto V>
inline constexpr Fixed<V> fixed{};
template <typename T>
struct Target;
template <typename F>
struct Target<const F *> {
    using type = F;
    static constexpr std::nullptr_t value = nullptr;
    static constexpr const void *address(const F *target) { return target; }
};
template <auto V>
struct Target<Fixed<V>> {
    using type = decltype(V);
    static constexpr auto value = V;
    static constexpr const void *address(Fixed<V>) { return &constant<V>; }
};
template <typename T>
using TargetType = typename Target<T>::type;

// A member of type F (called on a native this of class C) as a row's main half or setter: its invoker and the body
// of its signature; `Check` counts the arguments.
template <typename ResultTag, typename Tags, bool Check, typename F, auto Fn, typename C = typename Sig<F>::Class>
constexpr Row withMain(Row row, const void *target) {
    constexpr const auto &invoker = kInvoker<F, C, ResultTag, Tags, Fn>;
    row.body = rowBodyFor<ResultTag, Tags, Half::Main, Check>(invoker);
    row.target = target;
    row.invoker = &invoker;
    row.signature = kCallSignature<ResultTag, Tags, F>;
    return row;
}
template <typename Tag, typename F, auto Fn, typename C = typename Sig<F>::Class>
constexpr Row withSetter(Row row, const void *target) {
    constexpr const auto &invoker = kInvoker<F, C, Default, Args<Tag>, Fn>;
    row.setBody = rowBodyFor<Default, Args<Tag>, Half::Setter, false>(invoker);
    row.setTarget = target;
    row.setInvoker = &invoker;
    return row;
}

template <typename ResultTag = Default, typename Tags = Args<>, typename T>
constexpr Row method(const char *name, int line, T target) {
    using F = TargetType<T>;
    Row row = withMain<ResultTag, Tags, true, F, Target<T>::value>(
        Row{.kind = RowKind::Method, .name = name, .line = line}, Target<T>::address(target));
    row.argc = static_cast<int16_t>(Sig<F>::arity);
    row.callback = fastCallbackOf<kFastRow<F, Tags>, ResultTag>(
        kInvoker<F, typename Sig<F>::Class, ResultTag, Tags, Target<T>::value>);
    return row;
}
template <typename ResultTag = Default, typename Tags = Args<>, typename T>
constexpr Row staticMethod(const char *name, int line, T target) {
    Row row = method<ResultTag, Tags>(name, line, target);
    row.kind = RowKind::Static;
    return row;
}
template <typename Tag = Default, typename M>
constexpr Row accessor(const char *name, int line, M member) {
    using P = TargetType<M>;
    using T = typename FieldOf<P>::Type;
    constexpr const auto &invoker = kFieldInvoker<P, Target<M>::value>;
    return Row{.kind = RowKind::Accessor,
               .name = name,
               .line = line,
               .body = &rowFieldGet<T, Tag>,
               .target = Target<M>::address(member),
               .setBody = &rowFieldSet<T, Tag>,
               .setTarget = Target<M>::address(member),
               .invoker = &invoker,
               .setInvoker = &invoker,
               .callback = fastGetterOf<P, Tag>(),
               .setCallback = fastSetterOf<P, Tag>(),
               .signature = &kFieldSignature<T, Tag>};
}
// A getter method, and its setter method; `C` is the class whose test the this-object passes: the members' own
// class, or a script class whose native class derives from it (a base's members bound on a class that script does
// not see as the base's subclass).
template <typename Tag = Default, typename C = void, typename T>
constexpr Row getter(const char *name, int line, T get) {
    using G = TargetType<T>;
    using Self = std::conditional_t<std::is_void_v<C>, typename Sig<G>::Class, C>;
    return withMain<Tag, Args<>, false, G, Target<T>::value, Self>(
        Row{.kind = RowKind::Accessor, .name = name, .line = line}, Target<T>::address(get));
}
// An accessor with a setter only: reading it gives undefined.
template <typename Tag = Default, typename T>
constexpr Row setter(const char *name, int line, T set) {
    // The signature is set here, not tested for in withSetter: under the sanitizers a constant's address compared
    // with null is no constant expression.
    const Row accessor{.kind = RowKind::Accessor, .name = name, .line = line};
    Row row = withSetter<Tag, TargetType<T>, Target<T>::value>(accessor, Target<T>::address(set));
    row.signature = kCallSignature<Default, Args<Tag>, TargetType<T>>;
    return row;
}
template <typename Tag = Default, typename C = void, typename TG, typename TS>
constexpr Row property(const char *name, int line, TG get, TS set) {
    using P = TargetType<TS>;
    using Self = std::conditional_t<std::is_void_v<C>, typename Sig<P>::Class, C>;
    Row row = withSetter<Tag, P, Target<TS>::value, Self>(getter<Tag, C>(name, line, get), Target<TS>::address(set));
    row.signature =
        &kAccessorSignature<resultForm<Tag, typename Sig<TargetType<TG>>::Ret>(), kFormOf<Tag, SetterValue<P>>>;
    return row;
}
template <typename Tag = Default, typename T>
constexpr Row getterOn(const char *name, int line, T get) {
    return withMain<Tag, Args<>, false, OnThis<TargetType<T>>, Target<T>::value>(
        Row{.kind = RowKind::Accessor, .name = name, .line = line}, Target<T>::address(get));
}
template <typename Tag = Default, typename TG, typename TS>
constexpr Row propertyOn(const char *name, int line, TG get, TS set) {
    using P = OnThis<TargetType<TS>>;
    Row row = withSetter<Tag, P, Target<TS>::value>(getterOn<Tag>(name, line, get), Target<TS>::address(set));
    row.signature = &kAccessorSignature<resultForm<Tag, typename Sig<OnThis<TargetType<TG>>>::Ret>(),
                                        kFormOf<Tag, SetterValue<P>>>;
    return row;
}
template <size_t N>
constexpr Row overloads(const char *name, int line, const Row (&forms)[N]) {
    return Row{.kind = RowKind::Method,
               .name = name,
               .line = line,
               .body = &overloadBody,
               .forms = forms,
               .formCount = static_cast<uint16_t>(N),
               .callback = &overloadsCallback};
}
template <size_t N>
constexpr Row staticOverloads(const char *name, int line, const Row (&forms)[N]) {
    Row row = overloads(name, line, forms);
    row.kind = RowKind::Static;
    return row;
}
template <typename ResultTag = Default, typename Tags = Args<>, typename T>
constexpr Row form(int number, int line, T target) {
    using F = TargetType<T>;
    Row row = withMain<ResultTag, Tags, false, F, Target<T>::value>(Row{.kind = RowKind::Form, .line = line},
                                                                   Target<T>::address(target));
    row.argc = static_cast<int16_t>(Sig<F>::arity);
    row.number = static_cast<uint16_t>(number);
    row.staticForm = std::is_void_v<typename Sig<F>::Class>;
    row.fastForm = fastFormOf<kFastRow<F, Tags>, ResultTag>(
        kInvoker<F, typename Sig<F>::Class, ResultTag, Tags, Target<T>::value>);
    return row;
}
template <typename ResultTag = Default, typename Tags = Args<>, typename T>
constexpr Row formOn(int number, int line, T target) {
    using F = OnThis<TargetType<T>>;
    Row row = withMain<ResultTag, Tags, false, F, Target<T>::value>(Row{.kind = RowKind::Form, .line = line},
                                                                   Target<T>::address(target));
    row.argc = static_cast<int16_t>(Sig<F>::arity);
    row.number = static_cast<uint16_t>(number);
    row.fastForm = fastFormOf<kFastRow<F, Tags>, ResultTag>(
        kInvoker<F, typename Sig<F>::Class, ResultTag, Tags, Target<T>::value>);
    return row;
}
// A method over a free function that takes the native this first.
template <typename ResultTag = Default, typename T>
constexpr Row methodOn(const char *name, int line, T target) {
    using F = OnThis<TargetType<T>>;
    Row row = withMain<ResultTag, Args<>, true, F, Target<T>::value>(
        Row{.kind = RowKind::Method, .name = name, .line = line}, Target<T>::address(target));
    row.argc = static_cast<int16_t>(Sig<F>::arity);
    row.callback = fastCallbackOf<kFastRow<F, Args<>>, ResultTag>(
        kInvoker<F, typename Sig<F>::Class, ResultTag, Args<>, Target<T>::value>);
    return row;
}
template <typename T, typename... A>
constexpr Row newForm(int number, int line) {
    return Row{.kind = RowKind::Form,
               .line = line,
               .body = &newBody<T, A...>,
               .argc = static_cast<int16_t>(sizeof...(A)),
               .number = static_cast<uint16_t>(number),
               .signature = &kNewSignature<A...>};
}
template <typename F>
constexpr Row makeForm(int number, int line, const F *factory) {
    return Row{.kind = RowKind::Form,
               .line = line,
               .body = &makeBody<F>,
               .target = factory,
               .argc = static_cast<int16_t>(Sig<F>::arity),
               .number = static_cast<uint16_t>(number),
               .signature = newSignatureOf(typename Sig<F>::template Params<Pack>{})};
}
template <size_t, typename E>
using Repeat = E;
template <typename T, typename E, size_t... I>
constexpr Row repeatedNewForm(int number, int line, std::index_sequence<I...>) {
    return newForm<T, Repeat<I, E>...>(number, line);
}
// A constructor that does not look at its arguments.
template <typename T>
constexpr Row newAny(int line) {
    return Row{.kind = RowKind::Constructor, .line = line, .body = &newBody<T>, .signature = &kAnySignature};
}
// A constructor of one form: another count writes the count line and leaves the object without native object.
template <typename T, typename... A>
bool newExactBody(se::CallState &s, const Row &r) {
    if (s.argc() != sizeof...(A)) return countMismatch(s, r, sizeof...(A));
    return newBody<T, A...>(s, r);
}
template <typename T, typename... A>
constexpr Row newExact(int line) {
    return Row{.kind = RowKind::Constructor,
               .line = line,
               .body = &newExactBody<T, A...>,
               .argc = static_cast<int16_t>(sizeof...(A)),
               .signature = &kNewSignature<A...>};
}
// A factory of one form, counted like JSB_NEW_EXACT.
template <typename F>
bool makeExactBody(se::CallState &s, const Row &r) {
    if (s.argc() != Sig<F>::arity) return countMismatch(s, r, Sig<F>::arity);
    return makeBody<F>(s, r);
}
template <typename F>
constexpr Row makeExact(int line, const F *factory) {
    return Row{.kind = RowKind::Constructor,
               .line = line,
               .body = &makeExactBody<F>,
               .target = factory,
               .argc = static_cast<int16_t>(Sig<F>::arity),
               .signature = newSignatureOf(typename Sig<F>::template Params<Pack>{})};
}
template <size_t N>
constexpr Row constructors(int line, const std::array<Row, N> &forms) {
    return Row{.kind = RowKind::Constructor,
               .line = line,
               .body = &constructorBody,
               .forms = forms.data(),
               .formCount = static_cast<uint16_t>(N)};
}
template <size_t N>
constexpr Row constructors(int line, const Row (&forms)[N]) {
    return Row{.kind = RowKind::Constructor,
               .line = line,
               .body = &constructorBody,
               .forms = forms,
               .formCount = static_cast<uint16_t>(N)};
}
// Hot members: the same rows with callbacks made for the member itself.
template <auto Fn>
constexpr Row hotMethod(const char *name, int line) {
    Row row = method(name, line, fixed<Fn>);
    row.callback = &methodCallback<decltype(Fn), Default, Args<>, Fn>;
    return row;
}
template <auto Member>
constexpr Row hotAccessor(const char *name, int line) {
    Row row = accessor(name, line, fixed<Member>);
    row.callback = &fieldGetCallback<decltype(Member), Default, Member>;
    row.setCallback = &fieldSetCallback<decltype(Member), Default, Member>;
    return row;
}
// A method whose native call may raise (a record look-up, a variant read as another kind): the error is written
// under the member's bound name ("jsb: ERROR: File %s: Line: %d, Function: %s\n", then the error's text) and the
// call fails, instead of unwinding through the script engine.
[[gnu::cold]] void reportRaised(const Row &row, const char *what);
template <typename F, typename ResultTag = Default, typename Tags = Args<>>
bool guardedMethodBody(se::CallState &s, const Row &r) {
    try {
        return methodBody<F, ResultTag, Tags>(s, r);
    } catch (const std::exception &e) {
        reportRaised(r, e.what());
        return false;
    }
}
template <typename ResultTag = Default, typename Tags = Args<>, typename T>
constexpr Row guardedMethod(const char *name, int line, T target) {
    Row row = method<ResultTag, Tags>(name, line, target);
    row.body = &guardedMethodBody<TargetType<T>, ResultTag, Tags>;
    row.callback = nullptr;
    return row;
}

// A hand-written body; `argc` is the count a dispatcher chooses it by when it is a form.
constexpr Row custom(RowKind kind, const char *name, int line, Body body, int argc = -1, int number = 0) {
    return Row{.kind = kind,
               .name = name,
               .line = line,
               .body = body,
               .argc = static_cast<int16_t>(argc),
               .number = static_cast<uint16_t>(number)};
}

// A member without parameters that ignores whatever arguments it is given.
template <typename T>
constexpr Row methodIgnoringArguments(const char *name, int line, T target) {
    using F = TargetType<T>;
    static_assert(Sig<F>::arity == 0, "only members without parameters ignore their arguments");
    Row row = withMain<Default, Args<>, false, F, Target<T>::value>(
        Row{.kind = RowKind::Method, .name = name, .line = line}, Target<T>::address(target));
    row.argc = -1;
    return row;
}
// An accessor whose halves are hand-written bodies; a null setter makes it read-only.
constexpr Row customAccessor(const char *name, int line, Body get, Body set) {
    return Row{.kind = RowKind::Accessor, .name = name, .line = line, .body = get, .setBody = set};
}
constexpr Row withCallback(Row row, se::NativeCallback callback) {
    row.callback = callback;
    return row;
}
// A row under a bound name of its own (and its setter's, for accessors).
constexpr Row named(Row row, const char *bound, const char *boundSet = nullptr) {
    row.bound = bound;
    row.boundSet = boundSet;
    return row;
}

// ---- rows for records the native object holds, record copies, script memory and counted readings --------------

// A view of a record that lives inside the native object, as its getter (or adapter) hands it out: by reference, or
// by pointer (a null pointer gives null, or undefined with Missing::Undefined). Changes made through the view reach
// the native object, reading again gives the same script object, and the view keeps its owner's script object (so
// the memory it views) alive. As a method the count is checked first.
enum class Missing : uint8_t { Null, Undefined };
template <bool Check, Missing Absent, typename R>
bool viewBody(se::CallState &s, const Row &r) {
    if constexpr (Check) {
        if (s.argc() != 0) return countMismatch(s, r, 0);
    }
    const auto &m = *static_cast<const Invoker<R> *>(r.invoker);
    bool ok = true;
    void *self = nativeThisOf(s, r, Half::Main, m.self, &ok);
    if (!self) return ok;
    using T = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<R>>>;
    if constexpr (std::is_pointer_v<R>) {
        T *record = const_cast<T *>(m.call(r.target, self));
        if constexpr (Absent == Missing::Undefined) {
            if (!record) {
                s.rval().assignUndefined();
                return true;
            }
        }
        return storeView<T>(s, r, record);
    } else {
        return storeView<T>(s, r, const_cast<T *>(&m.call(r.target, self)));
    }
}
// The invoker of a view's getter: its result stays the record's own type.
template <typename G, typename C = typename Sig<G>::Class>
inline constexpr auto kViewInvoker = kInvoker<G, C, View>;
template <bool Check, Missing Absent, typename G, typename C>
constexpr Row viewRow(RowKind kind, const char *name, int line, const void *get) {
    return Row{.kind = kind,
               .name = name,
               .line = line,
               .body = &viewBody<Check, Absent, typename Sig<G>::Ret>,
               .target = get,
               .invoker = &kViewInvoker<G, C>,
               .argc = static_cast<int16_t>(Check ? 0 : -1),
               .signature = &kViewSignature<typename Sig<G>::Ret, Absent == Missing::Null ? 1 : 2>};
}
// A read-only accessor over a getter method; `C` as for getter().
template <typename C = void, typename G>
constexpr Row view(const char *name, int line, const G *get) {
    using Self = std::conditional_t<std::is_void_v<C>, typename Sig<G>::Class, C>;
    return viewRow<false, Missing::Null, G, Self>(RowKind::Accessor, name, line, get);
}
template <typename G>
constexpr Row viewMethod(const char *name, int line, const G *get) {
    return viewRow<true, Missing::Null, G, typename Sig<G>::Class>(RowKind::Method, name, line, get);
}
// The same over adapters taking the native this first.
template <Missing Absent = Missing::Null, typename F>
constexpr Row viewOn(const char *name, int line, const F *get) {
    return viewRow<false, Absent, OnThis<F>, typename Sig<OnThis<F>>::Class>(RowKind::Accessor, name, line, get);
}
template <Missing Absent = Missing::Null, typename F>
constexpr Row viewMethodOn(const char *name, int line, const F *get) {
    return viewRow<true, Absent, OnThis<F>, typename Sig<OnThis<F>>::Class>(RowKind::Method, name, line, get);
}
// A view with a setter method, converting under `SetTag`.
template <typename SetTag = Default, typename C = void, typename G, typename P>
constexpr Row viewProperty(const char *name, int line, const G *get, const P *set) {
    using Self = std::conditional_t<std::is_void_v<C>, typename Sig<P>::Class, C>;
    using R = typename Sig<G>::Ret;
    using T = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<R>>>;
    Row row = withSetter<SetTag, P, nullptr, Self>(view<C>(name, line, get), set);
    row.signature = &kAccessorSignature<&viewForm<T, std::is_pointer_v<R> ? 1 : 0>, kFormOf<SetTag, SetterValue<P>>>;
    return row;
}

// copy(other) of a record class: `other` read as the record (Record<R>) into a record holding the defaults, then
// assigned whole, so that properties it leaves out return to their defaults; the result is this record's own
// script object, or the record converted by `ResultTag`.
template <typename R, typename ResultTag = Default>
bool copyBody(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    bool ok = true;
    R *self = thisOf<R>(s, r, Half::Main, &ok);
    if (!self) return ok;
    R scratch{};
    if (!Conv<R>::from(s.args()[0], scratch)) {
        reportArguments(r);
        return false;
    }
    *self = std::move(scratch);
    bool stored = false;
    if constexpr (std::is_same_v<ResultTag, Default>) {
        stored = wrap<R>(self, s.rval());
    } else {
        stored = ConvOf<ResultTag, R>::to(*self, s.rval());
    }
    if (!stored) {
        reportArguments(r);
        return false;
    }
    return true;
}
template <typename R, typename ResultTag = Default>
constexpr Row copyRow(int line) {
    return Row{.kind = RowKind::Method,
               .name = "copy",
               .line = line,
               .body = &copyBody<R, ResultTag>,
               .argc = 1,
               .signature = &kCopySignature<R, ResultTag>};
}

// Script memory a native object keeps a pointer into: a typed array or ArrayBuffer (which keeps its store alive),
// or a native data holder (its data), with the script object that holds it. False for any other value.
bool scriptMemoryOf(const se::Value &v, RawBytes &bytes, se::Object *&holder);
template <typename T>
uint32_t elementsOf(const RawBytes &bytes) {
    return static_cast<uint32_t>(std::min<size_t>(bytes.length / sizeof(T), 0xFFFFFFFFU));
}
// The members over script memory call adapters taking the native this first: `store(self, elements, count,
// holder)`, which keeps the memory and roots its holder while it keeps the pointer, and `load(self)`.
template <typename T, Half H>
bool memoryStoreBody(se::CallState &s, const Row &r) {
    if constexpr (H == Half::Main) {
        if (s.argc() != 1) return countMismatch(s, r, 1);
    }
    const auto &m = *static_cast<const Invoker<void, T *, uint32_t, se::Object *> *>(
        H == Half::Setter ? r.setInvoker : r.invoker);
    bool ok = true;
    void *self = nativeThisOf(s, r, H, m.self, &ok);
    if (!self) return ok;
    RawBytes bytes;
    se::Object *holder = nullptr;
    if (!scriptMemoryOf(s.args()[0], bytes, holder)) {
        reportArguments(r, H);
        return false;
    }
    m.call(H == Half::Setter ? r.setTarget : r.target, self, reinterpret_cast<T *>(bytes.data), elementsOf<T>(bytes),
           holder);
    return true;
}
// Reading gives null while the native object keeps no memory; a pointer into memory has no script form, so any
// other pointer fails with the member's argument lines.
template <typename T>
bool memoryLoadBody(se::CallState &s, const Row &r) {
    const auto &m = *static_cast<const Invoker<T *> *>(r.invoker);
    bool ok = true;
    void *self = nativeThisOf(s, r, Half::Main, m.self, &ok);
    if (!self) return ok;
    if (m.call(r.target, self) == nullptr) {
        s.rval().assignNull();
        return true;
    }
    reportArguments(r);
    return false;
}
// The invoker of an adapter over memory: its pointers stay what they are.
template <typename F>
inline constexpr auto kMemoryInvoker =
    kInvoker<OnThis<F>, typename Sig<OnThis<F>>::Class, View, Args<View, View, View>>;
template <typename L, typename S>
constexpr Row memoryAccessor(const char *name, int line, const L *load, const S *store) {
    using T = std::remove_pointer_t<typename Sig<OnThis<L>>::Ret>;
    return Row{.kind = RowKind::Accessor,
               .name = name,
               .line = line,
               .body = &memoryLoadBody<T>,
               .target = load,
               .setBody = &memoryStoreBody<T, Half::Setter>,
               .setTarget = store,
               .invoker = &kMemoryInvoker<L>,
               .setInvoker = &kMemoryInvoker<S>,
               .signature = &kMemoryAccessorSignature};
}
template <typename T, typename C>
T *memoryElementOf(void (*)(C *, T *, uint32_t, se::Object *));
template <typename S>
constexpr Row memoryMethod(const char *name, int line, const S *store) {
    using T = std::remove_pointer_t<decltype(memoryElementOf(std::declval<S>()))>;
    return Row{.kind = RowKind::Method,
               .name = name,
               .line = line,
               .body = &memoryStoreBody<T, Half::Main>,
               .target = store,
               .invoker = &kMemoryInvoker<S>,
               .argc = 1,
               .signature = &kMemoryMethodSignature};
}

// A method taking one counted record (qz::RefCounted) that `Read` fills from the argument: a fresh record made on
// the heap and held while the member runs, refused with the member's argument lines when it does not read (the
// records whose script form is read through their setters, in an order of their own).
template <typename Info, bool (*Read)(const se::Value &, Info &), typename R>
bool readingBody(se::CallState &s, const Row &r) {
    if (s.argc() != 1) return countMismatch(s, r, 1);
    const auto &m = *static_cast<const Invoker<R, const Info &> *>(r.invoker);
    bool ok = true;
    void *self = nativeThisOf(s, r, Half::Main, m.self, &ok);
    if (!self) return ok;
    qz::IntrusivePtr<Info> info(new Info());
    if (!Read(s.args()[0], *info)) {
        reportArguments(r);
        return false;
    }
    m.call(r.target, self, *info);
    return true;
}
template <auto Read, typename F>
constexpr Row methodReading(const char *name, int line, const F *member) {
    using Info = std::remove_cvref_t<typename Sig<F>::template Params<std::tuple>>;
    using Record = std::remove_cvref_t<std::tuple_element_t<0, Info>>;
    return Row{.kind = RowKind::Method,
               .name = name,
               .line = line,
               .body = &readingBody<Record, Read, typename Sig<F>::Ret>,
               .target = member,
               .invoker = &kInvoker<F, typename Sig<F>::Class, View, Args<View>>,
               .argc = 1,
               .signature = &kReadingSignature<Record>};
}

// The accessors of a record's class, one per field, in declaration order.
template <typename P, typename Tag>
constexpr Row recordRow(const Field<P, Tag> &f) {
    Row row = accessor<Tag>(f.name, f.line, &f.member);
    row.signature = &kFieldSignature<typename FieldOf<P>::Type, Tag, Signature::kRecordField>;
    return row;
}
template <typename R, size_t... I>
constexpr auto makeRecordRows(std::index_sequence<I...>) {
    return std::array<Row, sizeof...(I)>{recordRow(std::get<I>(Record<R>::fields))...};
}
template <typename R>
inline constexpr auto recordRows =
    makeRecordRows<R>(std::make_index_sequence<std::tuple_size_v<decltype(Record<R>::fields)>>{});

// A record's accessors followed by the other members of its class.
template <size_t N, size_t M>
constexpr std::array<Row, N + M> joinRows(const std::array<Row, N> &fields, const Row (&members)[M]) {
    std::array<Row, N + M> rows{};
    for (size_t i = 0; i < N; ++i) rows[i] = fields[i];
    for (size_t i = 0; i < M; ++i) rows[N + i] = members[i];
    return rows;
}

} // namespace jsb::kit

// One line per member; each captures its own line for the messages. The native member may be any constant
// expression (a static_cast choosing one of several overloads included), hence the trailing arguments.
#define JSB_METHOD(name, ...) ::jsb::kit::method(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_METHOD_AS(name, ResultTag, ...) \
    ::jsb::kit::method<ResultTag>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_METHOD_WITH(name, ResultTag, ArgTags, ...) \
    ::jsb::kit::method<ResultTag, ArgTags>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_METHOD_ON(name, fn) ::jsb::kit::methodOn(#name, __LINE__, ::jsb::kit::fixed<fn>)
#define JSB_METHOD_ON_AS(name, ResultTag, fn) \
    ::jsb::kit::methodOn<ResultTag>(#name, __LINE__, ::jsb::kit::fixed<fn>)
// A method whose native call may raise: the error is reported and the call fails (guardedMethod).
#define JSB_METHOD_GUARDED(name, ...) ::jsb::kit::guardedMethod(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_STATIC(name, ...) ::jsb::kit::staticMethod(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_STATIC_AS(name, ResultTag, ...) \
    ::jsb::kit::staticMethod<ResultTag>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_ACCESSOR(name, ...) ::jsb::kit::accessor(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
// Members a benchmark shows to be hot: a callback of their own (name each in the unit with the benchmark).
#define JSB_METHOD_HOT(name, ...) ::jsb::kit::hotMethod<__VA_ARGS__>(#name, __LINE__)
#define JSB_ACCESSOR_HOT(name, ...) ::jsb::kit::hotAccessor<__VA_ARGS__>(#name, __LINE__)
#define JSB_ACCESSOR_AS(name, Tag, ...) \
    ::jsb::kit::accessor<Tag>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_GETTER(name, get) ::jsb::kit::getter(#name, __LINE__, ::jsb::kit::fixed<get>)
#define JSB_SETTER(name, set) ::jsb::kit::setter(#name, __LINE__, ::jsb::kit::fixed<set>)
#define JSB_PROPERTY(name, get, set) \
    ::jsb::kit::property(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>)
// Accessors over adapters taking the native this first.
#define JSB_GETTER_ON(name, get) ::jsb::kit::getterOn(#name, __LINE__, ::jsb::kit::fixed<get>)
#define JSB_GETTER_ON_AS(name, Tag, get) ::jsb::kit::getterOn<Tag>(#name, __LINE__, ::jsb::kit::fixed<get>)
#define JSB_PROPERTY_ON(name, get, set) \
    ::jsb::kit::propertyOn(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>)
#define JSB_OVERLOADS(name, forms) ::jsb::kit::overloads(#name, __LINE__, forms)
#define JSB_STATIC_OVERLOADS(name, forms) ::jsb::kit::staticOverloads(#name, __LINE__, forms)
#define JSB_FORM_WITH(number, ResultTag, ArgTags, ...) \
    ::jsb::kit::form<ResultTag, ArgTags>(number, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_FORM(number, ...) ::jsb::kit::form(number, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_FORM_ON_WITH(number, ResultTag, ArgTags, fn) \
    ::jsb::kit::formOn<ResultTag, ArgTags>(number, __LINE__, ::jsb::kit::fixed<fn>)
#define JSB_FORM_ON(number, fn) ::jsb::kit::formOn(number, __LINE__, ::jsb::kit::fixed<fn>)
#define JSB_NEW(number, ...) ::jsb::kit::newForm<__VA_ARGS__>(number, __LINE__)
#define JSB_MAKE(number, ...) ::jsb::kit::makeForm(number, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)
#define JSB_NEW_N(number, T, E, n) ::jsb::kit::repeatedNewForm<T, E>(number, __LINE__, std::make_index_sequence<n>{})
#define JSB_NEW_ANY(T) ::jsb::kit::newAny<T>(__LINE__)
#define JSB_NEW_EXACT(...) ::jsb::kit::newExact<__VA_ARGS__>(__LINE__)
#define JSB_MAKE_EXACT(...) ::jsb::kit::makeExact(__LINE__, &::jsb::kit::constant<__VA_ARGS__>)
#define JSB_CONSTRUCTORS(forms) ::jsb::kit::constructors(__LINE__, forms)
#define JSB_CUSTOM(kind, name, body) ::jsb::kit::custom(::jsb::kit::RowKind::kind, name, __LINE__, body)
// A hand-written method a benchmark shows hot, with its fast path (fastThenBodyCallback).
#define JSB_CUSTOM_HOT(kind, name, body, fast) \
    ::jsb::kit::withCallback(::jsb::kit::custom(::jsb::kit::RowKind::kind, name, __LINE__, body), \
                             &::jsb::kit::fastThenBodyCallback<fast>)
#define JSB_METHOD_IGNORING_ARGUMENTS(name, ...) \
    ::jsb::kit::methodIgnoringArguments(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>)
#define JSB_CUSTOM_ACCESSOR(name, get, set) ::jsb::kit::customAccessor(name, __LINE__, get, set)
// Views of records the native object holds (kit::view): read-only accessors, methods, over adapters taking the
// native this first, with a setter (its tag after the name), and a base's members bound on a class script does
// not see as the base's subclass (that class first).
#define JSB_VIEW(name, ...) ::jsb::kit::view(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)
#define JSB_VIEW_METHOD(name, ...) ::jsb::kit::viewMethod(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)
#define JSB_VIEW_ON(name, fn) ::jsb::kit::viewOn(#name, __LINE__, &::jsb::kit::constant<fn>)
#define JSB_VIEW_METHOD_ON(name, fn) ::jsb::kit::viewMethodOn(#name, __LINE__, &::jsb::kit::constant<fn>)
// As JSB_VIEW_METHOD_ON, for an owner that may hold no such record: then the result is undefined.
#define JSB_OPTIONAL_VIEW_METHOD_ON(name, fn) \
    ::jsb::kit::viewMethodOn<::jsb::kit::Missing::Undefined>(#name, __LINE__, &::jsb::kit::constant<fn>)
#define JSB_VIEW_PROPERTY(name, get, set) \
    ::jsb::kit::viewProperty(#name, __LINE__, &::jsb::kit::constant<get>, &::jsb::kit::constant<set>)
#define JSB_VIEW_PROPERTY_AS(name, SetTag, get, set) \
    ::jsb::kit::viewProperty<SetTag>(#name, __LINE__, &::jsb::kit::constant<get>, &::jsb::kit::constant<set>)
#define JSB_VIEW_PROPERTY_OF(Self, name, SetTag, get, set) \
    ::jsb::kit::viewProperty<SetTag, Self>(#name, __LINE__, &::jsb::kit::constant<get>, &::jsb::kit::constant<set>)
#define JSB_PROPERTY_OF(Self, name, get, set) \
    ::jsb::kit::property<::jsb::kit::Default, Self>(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>)
#define JSB_PROPERTY_OF_AS(Self, name, Tag, get, set) \
    ::jsb::kit::property<Tag, Self>(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>)
// copy(other) of a record class, from its declaration: JSB_COPY(R), or JSB_COPY(R, ResultTag).
#define JSB_COPY(...) ::jsb::kit::copyRow<__VA_ARGS__>(__LINE__)
// Members over script memory the native object keeps a pointer into: an accessor over a load and a store
// adapter, and a method over a store adapter.
#define JSB_MEMORY(name, load, store) \
    ::jsb::kit::memoryAccessor(#name, __LINE__, &::jsb::kit::constant<load>, &::jsb::kit::constant<store>)
#define JSB_MEMORY_METHOD(name, store) ::jsb::kit::memoryMethod(#name, __LINE__, &::jsb::kit::constant<store>)
// A method taking a counted record that `read` fills, fresh, from its one argument.
#define JSB_METHOD_READING(name, read, ...) \
    ::jsb::kit::methodReading<read>(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>)
// A row of any kind under the bound names given (the member's, then its setter's).
#define JSB_NAMED(row, ...) ::jsb::kit::named(row, __VA_ARGS__)
#define JSB_CUSTOM_FORM(number, argc, body) \
    ::jsb::kit::custom(::jsb::kit::RowKind::Form, nullptr, __LINE__, body, argc, number)

// ---- what members written by hand take and give ---------------------------------------------------------------
//
// A hand-written body converts its arguments itself, so its row (JSB_CUSTOM, JSB_CUSTOM_FORM, JSB_CUSTOM_ACCESSOR)
// or hand member (handMethod, handStatic, handAccessor) declares its forms for the reference:
//        JSB_DECLARE(JSB_CUSTOM_FORM(0, 1, &flushBody), void, std::vector<gfx::CommandBuffer *>)
// the result's native type first (void: undefined), then each argument's, named by their converters as the kit's
// own rows are; an accessor gives the value read, then the value set. Where no converter says it:
// hand::Optional<T> may be left out, hand::OrNull<T> is T or null, hand::Object<T> an object of T's class (null
// refused), hand::ListOf<T> an array of T, hand::OneOf<A, B...> any of them, hand::As<Tag, T> converts T by Tag's
// rule, hand::Say<"words"> is a value in words, and hand::Any alone takes whatever it is given. A member added to a
// script class without a row (addMethod, attachFunction on its prototype or constructor) is recorded with the
// class's own members: cls->recordMember({.name, .kind, .declared = &hand::kSignature<R, A...>}). Constant data: no
// call reads it.
namespace jsb::kit {
namespace hand {
template <size_t N>
struct Words {
    char text[N];
    constexpr Words(const char (&words)[N]) { std::copy_n(words, N, text); }
};
template <Words W>
struct Say {};
template <typename T>
struct Optional {};
template <typename T>
struct OrNull {};
template <typename T>
struct Object {};
template <typename T>
struct ListOf {};
template <typename... T>
struct OneOf {};
template <typename Tag, typename T>
struct As {};
struct Any {};

template <typename T>
struct Form {
    static void write(ScriptForm &f) { scriptFormOf<ConvOf<Default, T>, T>(f); }
};
template <Words W>
struct Form<Say<W>> {
    static void write(ScriptForm &f) { f.text(W.text); }
};
template <typename T>
struct Form<Optional<T>> {
    static void write(ScriptForm &f) {
        Form<T>::write(f);
        f.text(" (optional)");
    }
};
template <typename T>
struct Form<OrNull<T>> {
    static void write(ScriptForm &f) {
        Form<T>::write(f);
        f.text(" or null");
    }
};
template <typename T>
struct Form<Object<T>> {
    static void write(ScriptForm &f) { f.boundClass(typeid(T)); }
};
template <typename T>
struct Form<ListOf<T>> {
    static void write(ScriptForm &f) {
        f.text("array of ");
        Form<T>::write(f);
    }
};
template <typename A, typename... B>
struct Form<OneOf<A, B...>> {
    static void write(ScriptForm &f) {
        Form<A>::write(f);
        ((f.text(", or "), Form<B>::write(f)), ...);
    }
};
template <typename Tag, typename T>
struct Form<As<Tag, T>> {
    static void write(ScriptForm &f) { scriptFormOf<ConvOf<Tag, T>, T>(f); }
};
template <typename R>
constexpr ScriptForm::Writer resultOf() {
    if constexpr (std::is_void_v<R>) {
        return nullptr;
    } else {
        return &Form<R>::write;
    }
}
template <typename R, typename... A>
inline constexpr Signature kSignature{kWriters<&Form<A>::write...>, sizeof...(A), 0, resultOf<R>()};
template <typename R>
inline constexpr Signature kSignature<R, Any>{nullptr, 0, Signature::kAnyArguments, resultOf<R>()};
} // namespace hand

// The row or hand member with the signature it declares.
template <typename M>
constexpr M declared(M member, const Signature &signature) {
    member.signature = &signature;
    return member;
}
} // namespace jsb::kit
#define JSB_DECLARE(member, ...) ::jsb::kit::declared(member, ::jsb::kit::hand::kSignature<__VA_ARGS__>)

namespace jsb::kit {

// ---- class tables and units ----------------------------------------------------------------------------------

struct ClassDef {
    const char *script;        // script class name
    const char *native;        // native class name, for the constructor's bound name
    const Row *ctor;           // null: the class has no constructor
    const Row *rows;           // its members in the order the class adds them
    uint16_t rowCount;
    int16_t parent;            // index of the parent class in the unit's table, -1 for none
    void (*enter)(se::ScriptClass *); // enters the class in se::ClassRegistry under its native type
    const char *nativePath;    // the native namespace path of the bound names; null: the unit's
    // Set for members added to a class another unit registered: finds that class, whose prototype gets the rows.
    se::ScriptClass *(*existing)(){nullptr};
    // A class of another unit registered earlier as the parent, when `parent` is -1.
    se::ScriptClass *(*externalParent)(){nullptr};
    // The class placed as a property of another class of the table (by script name) instead of the namespace.
    const char *nestedIn{nullptr};
    // Index of the class (earlier in the table) whose class object holds this one as a property, -1 for the
    // namespace object; a nested class's bound names start with the outer class's script name.
    int16_t outer{-1};
};

// The same class, installed on the class object of the class at `outer` instead of the namespace object.
constexpr ClassDef nestedIn(ClassDef def, int outer) {
    def.outer = static_cast<int16_t>(outer);
    return def;
}
constexpr ClassDef withParent(ClassDef def, se::ScriptClass *(*parentClass)()) {
    def.externalParent = parentClass;
    return def;
}
constexpr ClassDef nestedIn(ClassDef def, const char *outer) {
    def.nestedIn = outer;
    return def;
}

template <typename T>
void enterClass(se::ScriptClass *cls) {
    se::ClassRegistry::set<T>(cls);
}
template <typename T>
se::ScriptClass *registeredClass() {
    return se::ClassRegistry::get<T>();
}

// Members a unit adds to the prototype of a class an earlier registration made for T (nothing when there is
// none); the rows' messages name this unit.
template <typename T, size_t N>
constexpr ClassDef extensionOf(const char *script, const Row (&rows)[N]) {
    return ClassDef{script, script, nullptr, rows, static_cast<uint16_t>(N), -1, nullptr, nullptr, &registeredClass<T>};
}

template <typename T, size_t N>
constexpr ClassDef classOf(const char *script, const char *native, const Row *ctor, const Row (&rows)[N],
                           int parent = -1) {
    return ClassDef{script, native, ctor, rows, static_cast<uint16_t>(N), static_cast<int16_t>(parent),
                    &enterClass<T>, nullptr};
}
template <typename T, size_t N>
constexpr ClassDef classOf(const char *script, const char *native, const Row *ctor, const std::array<Row, N> &rows,
                           int parent = -1) {
    return ClassDef{script, native, ctor, rows.data(), static_cast<uint16_t>(N), static_cast<int16_t>(parent),
                    &enterClass<T>, nullptr};
}
template <typename T>
constexpr ClassDef classOf(const char *script, const char *native, const Row *ctor, int parent = -1) {
    return ClassDef{script, native, ctor, nullptr, 0, static_cast<int16_t>(parent), &enterClass<T>, nullptr};
}

// A member written by hand for a class of a unit: a function or an accessor on its prototype, or a function on its
// constructor. It goes on once the class is made, after the class's own members (see Unit::attachWhenMade).
struct HandMember {
    const char *cls;
    const char *name;
    se::NativeCallback function{nullptr};
    se::NativeCallback getter{nullptr};
    se::NativeCallback setter{nullptr};
    bool onConstructor{false};
    const Signature *signature{nullptr}; // what it takes and gives, for the reference (JSB_DECLARE)
};
constexpr HandMember handMethod(const char *cls, const char *name, se::NativeCallback function) {
    return HandMember{cls, name, function};
}
constexpr HandMember handAccessor(const char *cls, const char *name, se::NativeCallback getter,
                                  se::NativeCallback setter) {
    return HandMember{cls, name, nullptr, getter, setter};
}
constexpr HandMember handStatic(const char *cls, const char *name, se::NativeCallback function) {
    return HandMember{cls, name, function, nullptr, nullptr, true};
}

// A unit: its table of classes (constant data) and what its registration keeps for other code: every class's
// stored script class, written at every registration and cleared at every tear-down. The classes are made when
// first needed (se::ScriptClass::installLazily).
class Unit {
public:
    template <size_t N>
    constexpr Unit(const char *path, const char *nameSpace, const char *nativePath, const ClassDef (&classes)[N])
        : _path(path), _nameSpace(nameSpace), _nativePath(nativePath), _classes(classes), _count(N) {}
    Unit(const Unit &) = delete;
    Unit &operator=(const Unit &) = delete;

    // Registers every class in table order under the namespace object (made when missing); true.
    bool registerAll(se::Object *global);
    // The module registration callback's work: registerAll, and the stored classes and prototypes forgotten when
    // the virtual machine they belong to is torn down.
    bool registerForThisBoot(se::Object *global);
    void clearStored();

    const char *path() const { return _path; }
    const char *nativePath() const { return _nativePath; }
    size_t classCount() const { return _count; }
    const ClassDef &classAt(size_t i) const { return _classes[i]; }
    size_t memberCount() const;
    se::ScriptClass *classNamed(const char *script) const;
    // The prototype of the class: the class is made now if it was not.
    se::Object *protoNamed(const char *script) const;
    // Runs `hook` once the class named `script` is made (at once when it is); nothing when there is no such class.
    void whenMade(const char *script, se::ScriptClass::InstalledHook hook, const void *data) const;
    // Puts each member on its class once that class is made; the members must outlive the boot (constant tables).
    void attachWhenMade(const HandMember *members, size_t count) const;
    template <size_t N>
    void attachWhenMade(const HandMember (&members)[N]) const {
        attachWhenMade(members, N);
    }

    // The class, and the member whose forms hold `row`, for the bound names; false when the row is not this unit's.
    bool locate(const Row *row, const ClassDef **cls, const Row **owner) const;
    // Appends the rows this unit declares for `cls` (its own class, or one it extends), the constructor's first.
    void rowsOf(const se::ScriptClass *cls, std::vector<const Row *> &rows) const;

private:
    struct Stored;
    const char *_path;
    const char *_nameSpace;
    const char *_nativePath;
    const ClassDef *_classes;
    size_t _count;
    Stored *_stored{nullptr}; // made at the first registration, for the life of the process
};

// For the reference of the script API: each unit registered in this process, in registration order.
const std::vector<const Unit *> &registeredUnits();

} // namespace jsb::kit
