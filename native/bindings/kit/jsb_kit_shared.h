/*
 * Keeps one list of template specializations and expands it twice with different keywords, so
 * declarations and definitions cannot drift apart. Including this header expands the list with
 * `extern template`, which tells a unit that these specializations are instantiated elsewhere;
 * jsb_kit_shared.cpp expands it again with `template`, which emits them. The keyword travels as
 * `KW` from the list through the helper macros, each of which puts it before the specializations
 * one entry stands for. The templates must already be declared where the list expands, hence the
 * include of jsb_kit_views.h ahead of it. A program that includes this header must also link
 * jsb_kit_shared.cpp, or the symbols stay undefined.
 */
#pragma once

// The bodies and callbacks of the signatures that many units share (numbers, texts, bound objects and lists of
// them), compiled once in jsb_kit_shared.cpp: a unit whose row has one of these signatures points at that copy
// instead of compiling, optimising and emitting its own. Rows of every other signature make theirs in the unit as
// before; what a row does is the same either way.

#include "bindings/kit/jsb_kit_views.h"

// A method's or form's signature, its result first: the body with and without the count check (methods, forms and
// getters) and the fast callbacks of methods and forms.
#define JSB_KIT_SHARED_CALL(KW, ...)                                                                               \
    KW bool rowBody<Default, Args<>, Half::Main, true, __VA_ARGS__>(se::CallState &, const Row &);                \
    KW bool rowBody<Default, Args<>, Half::Main, false, __VA_ARGS__>(se::CallState &, const Row &);               \
    KW void invokerCallback<Default, __VA_ARGS__>(const se::CallbackInfo &);                                     \
    KW bool invokerFastForm<Default, __VA_ARGS__>(const se::CallbackInfo &, const Row *);
// A setter method's value.
#define JSB_KIT_SHARED_SETTER(KW, P) \
    KW bool rowBody<Default, Args<Default>, Half::Setter, false, void, P>(se::CallState &, const Row &);
// A data member's type under a tag.
#define JSB_KIT_SHARED_FIELD(KW, T, Tag)                                 \
    KW bool rowFieldGet<T, Tag>(se::CallState &, const Row &); \
    KW bool rowFieldSet<T, Tag>(se::CallState &, const Row &);
// A number's field, with the fast callbacks of its halves.
#define JSB_KIT_SHARED_NUMBER_FIELD(KW, T)                       \
    JSB_KIT_SHARED_FIELD(KW, T, Default)                         \
    KW void fieldInvokerGetCallback<T>(const se::CallbackInfo &); \
    KW void fieldInvokerSetCallback<T>(const se::CallbackInfo &);
// The form a value of a type takes in the reference.
#define JSB_KIT_SHARED_FORM(KW, T) KW void scriptFormOf<Conv<T>, T>(ScriptForm &);

// One entry yields several instantiations: `JSB_KIT_SHARED_CALL(template, void, bool)` gives two
// `rowBody<Default, Args<>, Half::Main, ..., void, bool>`, one with `true` and one with `false`,
// plus `invokerCallback` and `invokerFastForm` for `<Default, void, bool>`. Types must match
// exactly: `std::string` and `const std::string &` are different arguments and need their own
// entries, as do `uint32_t` fields under `Default` and `As<int32_t>`. An entry may not be
// repeated, since a specialization can have one explicit instantiation definition in a program. In
// setter, field and form entries a type with a bare comma, such as `std::pair<int, float>`, would
// be split into two macro arguments; an alias avoids that.
#define JSB_KIT_SHARED(KW)                                                  \
    JSB_KIT_SHARED_CALL(KW, void)                                           \
    JSB_KIT_SHARED_CALL(KW, void, bool)                                     \
    JSB_KIT_SHARED_CALL(KW, void, float)                                    \
    JSB_KIT_SHARED_CALL(KW, void, int32_t)                                  \
    JSB_KIT_SHARED_CALL(KW, void, uint32_t)                                 \
    JSB_KIT_SHARED_CALL(KW, void, ObjectPointer)                            \
    JSB_KIT_SHARED_CALL(KW, void, ObjectPointer, ObjectPointer)             \
    JSB_KIT_SHARED_CALL(KW, void, ObjectPointer, uint32_t)                  \
    JSB_KIT_SHARED_CALL(KW, void, uint32_t, ObjectPointer)                  \
    JSB_KIT_SHARED_CALL(KW, void, uint32_t, uint32_t)                       \
    JSB_KIT_SHARED_CALL(KW, void, float, float)                             \
    JSB_KIT_SHARED_CALL(KW, void, float, float, float, float)               \
    JSB_KIT_SHARED_CALL(KW, void, std::string)                              \
    JSB_KIT_SHARED_CALL(KW, void, std::string, bool)                        \
    JSB_KIT_SHARED_CALL(KW, void, const std::string &)                      \
    JSB_KIT_SHARED_CALL(KW, void, const std::string &, ObjectPointer)       \
    JSB_KIT_SHARED_CALL(KW, void, const std::string &, const std::string &) \
    JSB_KIT_SHARED_CALL(KW, bool)                                           \
    JSB_KIT_SHARED_CALL(KW, bool, int32_t)                                  \
    JSB_KIT_SHARED_CALL(KW, bool, ObjectPointer)                            \
    JSB_KIT_SHARED_CALL(KW, bool, const std::string &)                      \
    JSB_KIT_SHARED_CALL(KW, float)                                          \
    JSB_KIT_SHARED_CALL(KW, float, float)                                   \
    JSB_KIT_SHARED_CALL(KW, int32_t)                                        \
    JSB_KIT_SHARED_CALL(KW, uint8_t)                                        \
    JSB_KIT_SHARED_CALL(KW, uint32_t)                                       \
    JSB_KIT_SHARED_CALL(KW, uint64_t)                                       \
    JSB_KIT_SHARED_CALL(KW, std::string)                                    \
    JSB_KIT_SHARED_CALL(KW, const std::string &)                            \
    JSB_KIT_SHARED_CALL(KW, std::vector<std::string>)                       \
    JSB_KIT_SHARED_CALL(KW, const std::vector<uint32_t> &)                  \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer)                                  \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer, ObjectPointer)                   \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer, uint32_t)                        \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer, std::string)                     \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer, const std::string &)             \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer, std::string, std::string)        \
    JSB_KIT_SHARED_CALL(KW, ObjectPointer, std::string, std::string, float) \
    JSB_KIT_SHARED_SETTER(KW, bool)                                         \
    JSB_KIT_SHARED_SETTER(KW, float)                                        \
    JSB_KIT_SHARED_SETTER(KW, int32_t)                                      \
    JSB_KIT_SHARED_SETTER(KW, uint8_t)                                      \
    JSB_KIT_SHARED_SETTER(KW, uint32_t)                                     \
    JSB_KIT_SHARED_SETTER(KW, ObjectPointer)                                \
    JSB_KIT_SHARED_SETTER(KW, const std::string &)                          \
    JSB_KIT_SHARED_NUMBER_FIELD(KW, bool)                                   \
    JSB_KIT_SHARED_NUMBER_FIELD(KW, float)                                  \
    JSB_KIT_SHARED_NUMBER_FIELD(KW, int32_t)                                \
    JSB_KIT_SHARED_NUMBER_FIELD(KW, uint32_t)                               \
    JSB_KIT_SHARED_FIELD(KW, uint32_t, As<int32_t>)                         \
    JSB_KIT_SHARED_FIELD(KW, std::string, Default)                          \
    JSB_KIT_SHARED_FIELD(KW, std::vector<std::string>, Default)             \
    JSB_KIT_SHARED_FIELD(KW, std::optional<uint32_t>, Default)              \
    JSB_KIT_SHARED_FIELD(KW, std::optional<std::string>, Default)           \
    JSB_KIT_SHARED_FORM(KW, bool)                                           \
    JSB_KIT_SHARED_FORM(KW, float)                                          \
    JSB_KIT_SHARED_FORM(KW, double)                                         \
    JSB_KIT_SHARED_FORM(KW, int8_t)                                         \
    JSB_KIT_SHARED_FORM(KW, uint8_t)                                        \
    JSB_KIT_SHARED_FORM(KW, int16_t)                                        \
    JSB_KIT_SHARED_FORM(KW, uint16_t)                                       \
    JSB_KIT_SHARED_FORM(KW, int32_t)                                        \
    JSB_KIT_SHARED_FORM(KW, uint32_t)                                       \
    JSB_KIT_SHARED_FORM(KW, int64_t)                                        \
    JSB_KIT_SHARED_FORM(KW, uint64_t)                                       \
    JSB_KIT_SHARED_FORM(KW, const char *)                                   \
    JSB_KIT_SHARED_FORM(KW, std::string)                                    \
    JSB_KIT_SHARED_FORM(KW, std::vector<std::string>)                       \
    JSB_KIT_SHARED_FORM(KW, std::vector<float>)                             \
    JSB_KIT_SHARED_FORM(KW, std::vector<int32_t>)                           \
    JSB_KIT_SHARED_FORM(KW, std::vector<uint32_t>)                          \
    JSB_KIT_SHARED_FORM(KW, std::optional<uint32_t>)                        \
    JSB_KIT_SHARED_FORM(KW, std::optional<std::string>)                     \
    JSB_KIT_SHARED_FORM(KW, qz::Value)                                      \
    JSB_KIT_SHARED_FORM(KW, qz::ValueMap)                                   \
    JSB_KIT_SHARED_FORM(KW, qz::Data)

namespace jsb::kit {
// The expansion has to sit inside `jsb::kit`, because an explicit instantiation belongs in the
// namespace of its template and the list's names are unqualified. From here on, a row that takes
// the address of a listed body, say `rowFieldGet<float, Default>`, refers to an external symbol
// instead of instantiating it; a signature missing from the list is still instantiated implicitly
// in the unit, so leaving one out costs compile time and size but not correctness.
// jsb_kit_shared.cpp sees these declarations too, and its definitions come after them, which is
// the order the language requires when both stand in one translation unit.
JSB_KIT_SHARED(extern template)
} // namespace jsb::kit
