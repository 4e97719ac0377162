#pragma once

// What members written by hand take and give, for the reference. Over the records alone: the hand-written units
// and the converters whose form is plain text (jsb_conv_text.h) include it without the rest of the kit.
//
// A hand-written body converts its arguments itself, so its row (JSB_CUSTOM, JSB_CUSTOM_FORM, JSB_CUSTOM_ACCESSOR)
// or hand member (handMethod, handStatic, handAccessor) declares its forms for the reference:
//        JSB_DECLARE(JSB_CUSTOM_FORM(0, 1, &flushBody), void, std::vector<gfx::CommandBuffer *>)
// the result's native type first (void: undefined), then each argument's, named by their converters as the kit's
// own rows are; an accessor gives the value read, then the value set. Where no converter says it:
// hand::Optional<T> may be left out, hand::OrNull<T> is T or null, hand::Object<T> an object of T's class (null
// refused), hand::ListOf<T> an array of T, hand::OneOf<A, B...> any of them, hand::As<Tag, T> converts T by Tag's
// rule, hand::Say<"words"> is a value in words, hand::Then<A, B...> their words one after the other, and
// hand::Any alone takes whatever it is given. A member added to a script class without a row (addMethod,
// attachFunction on its prototype or constructor) is recorded with the class's own members:
// cls->recordMember({.name, .kind, .declared = &hand::kSignature<R, A...>}). Constant data: no call reads it.

#include <cstddef>
#include <type_traits>
#include <typeinfo>

#include "bindings/kit/jsb_kit_records.h"

namespace jsb::kit {

namespace hand {
template <size_t N>
struct Words {
    char text[N];
    constexpr Words(const char (&words)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = words[i];
    }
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
// The forms one after the other, as one value in words: Then<Say<"object by name of ">, Object<T>>.
template <typename... T>
struct Then {};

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
template <typename... T>
struct Form<Then<T...>> {
    static void write(ScriptForm &f) { (Form<T>::write(f), ...); }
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

// A hand-written body; `argc` is the count a dispatcher chooses it by when it is a form.
constexpr Row custom(RowKind kind, const char *name, int line, Body body, int argc = -1, int number = 0) {
    return Row{.kind = kind,
               .name = name,
               .line = line,
               .body = body,
               .argc = static_cast<int16_t>(argc),
               .number = static_cast<uint16_t>(number)};
}

// An accessor whose halves are hand-written bodies; a null setter makes it read-only.
constexpr Row customAccessor(const char *name, int line, Body get, Body set) {
    return Row{.kind = RowKind::Accessor, .name = name, .line = line, .body = get, .setBody = set};
}
constexpr Row withCallback(Row row, se::NativeCallback callback) {
    row.callback = callback;
    return row;
}
// The row, recording the file it is written in.
constexpr Row writtenIn(const char *file, Row row) {
    row.file = file;
    return row;
}
// A row under a bound name of its own (and its setter's, for accessors).
constexpr Row named(Row row, const char *bound, const char *boundSet = nullptr) {
    row.bound = bound;
    row.boundSet = boundSet;
    return row;
}

// The row or hand member with the signature it declares.
template <typename M>
constexpr M declared(M member, const Signature &signature) {
    member.signature = &signature;
    return member;
}
} // namespace jsb::kit
#define JSB_DECLARE(member, ...) ::jsb::kit::declared(member, ::jsb::kit::hand::kSignature<__VA_ARGS__>)

// Rows of members written by hand; like every row macro, each captures its own line for the messages and the file
// it is written in for the reference (JSB_WRITTEN_). A form's `argc` is the count a dispatcher chooses it by.
#define JSB_WRITTEN_(...) ::jsb::kit::writtenIn(__FILE__, __VA_ARGS__)
#define JSB_CUSTOM(kind, name, body) JSB_WRITTEN_(::jsb::kit::custom(::jsb::kit::RowKind::kind, name, __LINE__, body))
#define JSB_CUSTOM_ACCESSOR(name, get, set) JSB_WRITTEN_(::jsb::kit::customAccessor(name, __LINE__, get, set))
#define JSB_CUSTOM_FORM(number, argc, body) \
    JSB_WRITTEN_(::jsb::kit::custom(::jsb::kit::RowKind::Form, nullptr, __LINE__, body, argc, number))
// A row of any kind under the bound names given (the member's, then its setter's).
#define JSB_NAMED(row, ...) ::jsb::kit::named(row, __VA_ARGS__)
