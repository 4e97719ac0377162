#pragma once

// Helpers for the units' class tables: a class whose script and native names are its type's own name, written once.

#include <array>
#include <cstddef>

#include "bindings/kit/jsb_kit.h"

// classOf<T>(#T, #T, ...) for a type named without (JSB_CLASS) or with (JSB_CLASS_IN) its namespace; what follows
// the type is classOf's own: the constructor row, the rows and the parent's index.
#define JSB_CLASS(T, ...) ::jsb::kit::classOf<T>(#T, #T, __VA_ARGS__)
#define JSB_CLASS_IN(ns, T, ...) ::jsb::kit::classOf<ns::T>(#T, #T, __VA_ARGS__)
// The class of a record whose members are its fields' accessors (recordRows) and nothing else.
#define JSB_RECORD_CLASS(T, ctor) JSB_CLASS(T, ctor, ::jsb::kit::recordRows<T>)
#define JSB_RECORD_CLASS_IN(ns, T, ctor) JSB_CLASS_IN(ns, T, ctor, ::jsb::kit::recordRows<ns::T>)
// A class nested in the class of Outer (`outer`: its index in the table, or its script name): named T in script
// and Outer_T natively, T standing for the type Outer::T.
#define JSB_NESTED_CLASS(Outer, T, outer, ...) \
    ::jsb::kit::nestedIn(::jsb::kit::classOf<Outer::T>(#T, #Outer "_" #T, __VA_ARGS__), outer)
#define JSB_NESTED_RECORD_CLASS(Outer, T, outer, ctor) \
    JSB_NESTED_CLASS(Outer, T, outer, ctor, ::jsb::kit::recordRows<Outer::T>)
// The same as the definition of a unit's table entry kTClassDef (constant-initialised, so that the table, in
// another file of the unit, copies it finished).
#define JSB_CLASS_DEF(T, ...) constinit const ::jsb::kit::ClassDef k##T##ClassDef = JSB_CLASS(T, __VA_ARGS__)
#define JSB_CLASS_DEF_IN(ns, T, ...) \
    constinit const ::jsb::kit::ClassDef k##T##ClassDef = JSB_CLASS_IN(ns, T, __VA_ARGS__)
#define JSB_RECORD_CLASS_DEF(T, ctor) constinit const ::jsb::kit::ClassDef k##T##ClassDef = JSB_RECORD_CLASS(T, ctor)
#define JSB_RECORD_CLASS_DEF_IN(ns, T, ctor) \
    constinit const ::jsb::kit::ClassDef k##T##ClassDef = JSB_RECORD_CLASS_IN(ns, T, ctor)
// The entries kDef<Id>, in order, of a list macro that calls its argument once per class Id (a unit whose parts
// each define the classes of their group and whose main part lists them all).
#define JSB_DEFS_OF(classes) classes(JSB_DEF_ENTRY_)
#define JSB_DEF_ENTRY_(Id) kDef##Id,
namespace jsb::kit {

// Row lists joined in order: a class's members where some come from a list that other classes share.
template <size_t... N>
constexpr std::array<Row, (N + ...)> concatRows(const Row (&...parts)[N]) {
    std::array<Row, (N + ...)> rows{};
    size_t at = 0;
    ((void)[&] {
        for (const Row &row : parts) rows[at++] = row;
    }(),
     ...);
    return rows;
}

} // namespace jsb::kit
