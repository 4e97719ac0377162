#pragma once

// The binding kit's class tables and units: what a unit's table holds (ClassDef), the members written by hand for
// its classes or for plain objects (HandMember, HandFunction) and the unit itself (Unit). Code that reads or
// registers units without writing rows (the hand-written bindings' headers, tests, the script API's reference,
// benchmarks) includes this part alone, over the rows. A unit whose members are all written by hand includes it
// with jsb_kit_hand.h (the rows of such members) and ends with JSB_UNIT_ENTRY; the row macros of the members the
// kit binds, and the bodies, are in jsb_kit.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bindings/kit/jsb_kit_rows.h"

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

// A function written by hand on a namespace object or another plain object (`jsb`, `jsb.zipUtils`, the global
// object), or an accessor there: attachAll puts each on its holder with the forms it declares (JSB_DECLARE), which
// the function carries for the reference of the script API (se::Object::declaredOf).
//        static constexpr kit::HandFunction kFunctions[] = {
//            /// Answers the string stored under the key, or null when nothing is.
//            JSB_DECLARE(kit::handFunction("getItem", _SE(getItem)), hand::OrNull<std::string>, std::string),
//        };
//        kit::attachAll(storage, kFunctions);
struct HandFunction {
    const char *name;
    se::NativeCallback function{nullptr};
    se::NativeCallback getter{nullptr};
    se::NativeCallback setter{nullptr};
    const Signature *signature{nullptr}; // an accessor's: the value read, then the value set
};
constexpr HandFunction handFunction(const char *name, se::NativeCallback function) {
    return HandFunction{name, function};
}
constexpr HandFunction handProperty(const char *name, se::NativeCallback getter, se::NativeCallback setter) {
    return HandFunction{name, nullptr, getter, setter};
}
// Each function of the table on `holder`, in order; false when one could not be put on.
bool attachAll(se::Object *holder, const HandFunction *functions, size_t count);
template <size_t N>
bool attachAll(se::Object *holder, const HandFunction (&functions)[N]) {
    return attachAll(holder, functions, N);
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

// The end of a unit's file, after the namespaces that hold its `g_unit` (jsb::kit's unnamed one): jsb::access(),
// the unit its header declares, and the module registration callback `registers`, which registers the unit's
// classes for the virtual machine booted now.
#define JSB_UNIT_ENTRY(access, registers)                                                                \
    namespace jsb {                                                                                      \
    kit::Unit &access() { return kit::g_unit; }                                                          \
    }                                                                                                    \
    bool registers(se::Object *global) { return jsb::access().registerForThisBoot(global); }
