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
//    does (Record<T>, jsb_kit_records.h; the math values are in jsb_math_conversions.h). The kit derives the
//    plain-object reading, the copy of a wrapped record, the record's script form and the accessors of its class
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
// One row per line. Rows that one line makes (a macro's) are described one by one by named lines, `/// name: ...`,
// directly above that line or above the macro's definition:
//        /// setMat4: Sets the named 4x4 matrix.
//        /// setColor: Sets the named colour.
//        #define QZ_SETTER_ROWS_(S) JSB_METHOD(setMat4, &S::setMat4), JSB_METHOD(setColor, &S::setColor)
// Record fields need none.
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
//
// The parts, each header including the one before: jsb_kit_rows.h (rows, bound classes and their pointers),
// jsb_kit_records.h, jsb_kit_bodies.h (the frame and the bodies), jsb_kit_callbacks.h (the callbacks and their
// fast paths), jsb_kit_members.h (rows from members, their signatures), jsb_kit_views.h (views, copies, script
// memory), jsb_kit_shared.h (the bodies and callbacks of the signatures many units share, compiled once in
// jsb_kit_shared.cpp). Beside them stand jsb_kit_units.h (the class tables, hand members and units, over the rows
// alone, and a unit's entry) and jsb_kit_hand.h (the forms members written by hand declare, over the records, which
// converters of plain text name too, and the rows of members written by hand); this header adds the row macros of
// the members the kit binds. What does not depend on a member's type is compiled once, in jsb_kit.cpp. A header
// that only names a unit includes jsb_kit_fwd.h; code that only reads rows, units or records, or writes only rows
// of its own bodies, includes their header, so that an edit of the members' templates does not rebuild it.

#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_shared.h"
#include "bindings/kit/jsb_kit_units.h"

// One line per member; each captures its own line for the messages and the file it is written in for the
// reference (JSB_WRITTEN_, jsb_kit_hand.h, with the rows of members written by hand). The native member may be any
// constant expression (a static_cast choosing one of several overloads included), hence the trailing arguments.
#define JSB_METHOD(name, ...) JSB_WRITTEN_(::jsb::kit::method(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_METHOD_AS(name, ResultTag, ...) \
    JSB_WRITTEN_(::jsb::kit::method<ResultTag>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_METHOD_WITH(name, ResultTag, ArgTags, ...) \
    JSB_WRITTEN_(::jsb::kit::method<ResultTag, ArgTags>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_METHOD_ON(name, fn) JSB_WRITTEN_(::jsb::kit::methodOn(#name, __LINE__, ::jsb::kit::fixed<fn>))
#define JSB_METHOD_ON_AS(name, ResultTag, fn) \
    JSB_WRITTEN_(::jsb::kit::methodOn<ResultTag>(#name, __LINE__, ::jsb::kit::fixed<fn>))
// A method whose native call may raise: the error is reported and the call fails (guardedMethod).
#define JSB_METHOD_GUARDED(name, ...) \
    JSB_WRITTEN_(::jsb::kit::guardedMethod(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_STATIC(name, ...) JSB_WRITTEN_(::jsb::kit::staticMethod(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_STATIC_AS(name, ResultTag, ...) \
    JSB_WRITTEN_(::jsb::kit::staticMethod<ResultTag>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_ACCESSOR(name, ...) JSB_WRITTEN_(::jsb::kit::accessor(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
// Members a benchmark shows to be hot: a callback of their own (name each in the unit with the benchmark).
#define JSB_METHOD_HOT(name, ...) JSB_WRITTEN_(::jsb::kit::hotMethod<__VA_ARGS__>(#name, __LINE__))
#define JSB_ACCESSOR_HOT(name, ...) JSB_WRITTEN_(::jsb::kit::hotAccessor<__VA_ARGS__>(#name, __LINE__))
#define JSB_ACCESSOR_AS(name, Tag, ...) \
    JSB_WRITTEN_(::jsb::kit::accessor<Tag>(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_GETTER(name, get) JSB_WRITTEN_(::jsb::kit::getter(#name, __LINE__, ::jsb::kit::fixed<get>))
#define JSB_SETTER(name, set) JSB_WRITTEN_(::jsb::kit::setter(#name, __LINE__, ::jsb::kit::fixed<set>))
#define JSB_PROPERTY(name, get, set) \
    JSB_WRITTEN_(::jsb::kit::property(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>))
// Accessors over adapters taking the native this first.
#define JSB_GETTER_ON(name, get) JSB_WRITTEN_(::jsb::kit::getterOn(#name, __LINE__, ::jsb::kit::fixed<get>))
#define JSB_GETTER_ON_AS(name, Tag, get) \
    JSB_WRITTEN_(::jsb::kit::getterOn<Tag>(#name, __LINE__, ::jsb::kit::fixed<get>))
#define JSB_PROPERTY_ON(name, get, set) \
    JSB_WRITTEN_(::jsb::kit::propertyOn(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>))
#define JSB_OVERLOADS(name, forms) JSB_WRITTEN_(::jsb::kit::overloads(#name, __LINE__, forms))
#define JSB_STATIC_OVERLOADS(name, forms) JSB_WRITTEN_(::jsb::kit::staticOverloads(#name, __LINE__, forms))
#define JSB_FORM_WITH(number, ResultTag, ArgTags, ...) \
    JSB_WRITTEN_(::jsb::kit::form<ResultTag, ArgTags>(number, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_FORM(number, ...) JSB_WRITTEN_(::jsb::kit::form(number, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
#define JSB_FORM_ON_WITH(number, ResultTag, ArgTags, fn) \
    JSB_WRITTEN_(::jsb::kit::formOn<ResultTag, ArgTags>(number, __LINE__, ::jsb::kit::fixed<fn>))
#define JSB_FORM_ON(number, fn) JSB_WRITTEN_(::jsb::kit::formOn(number, __LINE__, ::jsb::kit::fixed<fn>))
#define JSB_NEW(number, ...) JSB_WRITTEN_(::jsb::kit::newForm<__VA_ARGS__>(number, __LINE__))
#define JSB_MAKE(number, ...) JSB_WRITTEN_(::jsb::kit::makeForm(number, __LINE__, &::jsb::kit::constant<__VA_ARGS__>))
#define JSB_NEW_N(number, T, E, n) \
    JSB_WRITTEN_(::jsb::kit::repeatedNewForm<T, E>(number, __LINE__, std::make_index_sequence<n>{}))
#define JSB_NEW_ANY(T) JSB_WRITTEN_(::jsb::kit::newAny<T>(__LINE__))
#define JSB_NEW_EXACT(...) JSB_WRITTEN_(::jsb::kit::newExact<__VA_ARGS__>(__LINE__))
#define JSB_MAKE_EXACT(...) JSB_WRITTEN_(::jsb::kit::makeExact(__LINE__, &::jsb::kit::constant<__VA_ARGS__>))
#define JSB_CONSTRUCTORS(forms) JSB_WRITTEN_(::jsb::kit::constructors(__LINE__, forms))
// A hand-written method a benchmark shows hot, with its fast path (fastThenBodyCallback).
#define JSB_CUSTOM_HOT(kind, name, body, fast) \
    JSB_WRITTEN_(::jsb::kit::withCallback(::jsb::kit::custom(::jsb::kit::RowKind::kind, name, __LINE__, body), \
                                          &::jsb::kit::fastThenBodyCallback<fast>))
#define JSB_METHOD_IGNORING_ARGUMENTS(name, ...) \
    JSB_WRITTEN_(::jsb::kit::methodIgnoringArguments(#name, __LINE__, ::jsb::kit::fixed<__VA_ARGS__>))
// Views of records the native object holds (kit::view): read-only accessors, methods, over adapters taking the
// native this first, with a setter (its tag after the name), and a base's members bound on a class script does
// not see as the base's subclass (that class first).
#define JSB_VIEW(name, ...) JSB_WRITTEN_(::jsb::kit::view(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>))
#define JSB_VIEW_METHOD(name, ...) \
    JSB_WRITTEN_(::jsb::kit::viewMethod(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>))
#define JSB_VIEW_ON(name, fn) JSB_WRITTEN_(::jsb::kit::viewOn(#name, __LINE__, &::jsb::kit::constant<fn>))
#define JSB_VIEW_METHOD_ON(name, fn) JSB_WRITTEN_(::jsb::kit::viewMethodOn(#name, __LINE__, &::jsb::kit::constant<fn>))
// As JSB_VIEW_METHOD_ON, for an owner that may hold no such record: then the result is undefined.
#define JSB_OPTIONAL_VIEW_METHOD_ON(name, fn) \
    JSB_WRITTEN_(::jsb::kit::viewMethodOn<::jsb::kit::Missing::Undefined>(#name, __LINE__, &::jsb::kit::constant<fn>))
#define JSB_VIEW_PROPERTY(name, get, set) \
    JSB_WRITTEN_(::jsb::kit::viewProperty(#name, __LINE__, &::jsb::kit::constant<get>, &::jsb::kit::constant<set>))
#define JSB_VIEW_PROPERTY_AS(name, SetTag, get, set) \
    JSB_WRITTEN_(::jsb::kit::viewProperty<SetTag>(#name, __LINE__, &::jsb::kit::constant<get>, \
                                                  &::jsb::kit::constant<set>))
#define JSB_VIEW_PROPERTY_OF(Self, name, SetTag, get, set) \
    JSB_WRITTEN_(::jsb::kit::viewProperty<SetTag, Self>(#name, __LINE__, &::jsb::kit::constant<get>, \
                                                        &::jsb::kit::constant<set>))
#define JSB_PROPERTY_OF(Self, name, get, set) \
    JSB_WRITTEN_(::jsb::kit::property<::jsb::kit::Default, Self>(#name, __LINE__, ::jsb::kit::fixed<get>, \
                                                                 ::jsb::kit::fixed<set>))
#define JSB_PROPERTY_OF_AS(Self, name, Tag, get, set) \
    JSB_WRITTEN_(::jsb::kit::property<Tag, Self>(#name, __LINE__, ::jsb::kit::fixed<get>, ::jsb::kit::fixed<set>))
// copy(other) of a record class, from its declaration: JSB_COPY(R), or JSB_COPY(R, ResultTag).
#define JSB_COPY(...) JSB_WRITTEN_(::jsb::kit::copyRow<__VA_ARGS__>(__LINE__))
// Members over script memory the native object keeps a pointer into: an accessor over a load and a store
// adapter, and a method over a store adapter.
#define JSB_MEMORY(name, load, store) \
    JSB_WRITTEN_(::jsb::kit::memoryAccessor(#name, __LINE__, &::jsb::kit::constant<load>, &::jsb::kit::constant<store>))
#define JSB_MEMORY_METHOD(name, store) \
    JSB_WRITTEN_(::jsb::kit::memoryMethod(#name, __LINE__, &::jsb::kit::constant<store>))
// A method taking a counted record that `read` fills, fresh, from its one argument.
#define JSB_METHOD_READING(name, read, ...) \
    JSB_WRITTEN_(::jsb::kit::methodReading<read>(#name, __LINE__, &::jsb::kit::constant<__VA_ARGS__>))
