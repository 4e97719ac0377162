#pragma once

// The binding kit's callbacks: one per member kind and signature, with the fast paths that read arguments
// straight from the call before the full path through the call wrapper and the row's body.

#include "bindings/kit/jsb_kit_bodies.h"

namespace jsb::kit {

// ---- V8 callbacks: one per member kind and signature -------------------------------------------------------------

// Every member of one signature shares the callback made for its kind and signature; the row in the callback's
// data says which member it is. Members whose arguments are numbers, texts, enumerations, bound objects or records
// take a fast path that reads them straight from V8's callback information; any other case (a wrong count, a
// receiver without native object or of another class, an argument of another kind) and every other signature go
// through the call wrapper and the body, which write the messages. A hot member's own callback (`Fixed`, below) is
// the same with the member known when it is compiled, so that the native call inlines too.

inline const Row *rowOf(const se::CallbackInfo &info) {
    return static_cast<const Row *>(se::fast::dataOf(info));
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
        return se::fast::textArgument(info, i, &out);
    } else if constexpr (std::is_enum_v<T>) {
        double d = 0;
        if (!se::fast::numberArgument(info, i, &d)) return false;
        out = static_cast<T>(wrapToInt32(d));
        return true;
    } else if constexpr (kObjectPointer<T>) {
        se::Object *linked = nullptr;
        if (!se::fast::objectArgument(info, i, &linked)) return false;
        using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
        out = se::nativeOf<Pointee>(linked);
        return out != nullptr;
    } else {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, bool>) {
            // A flag is mostly given as true or false, which read as themselves.
            if (se::fast::flagArgument(info, i, &out)) return true;
        }
        double d = 0;
        if (!se::fast::numberArgument(info, i, &d)) return false;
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
    se::Object *linked = nullptr;
    if (!se::fast::objectArgument(info, i, &linked)) return false;
    out.pointer = se::nativeOf(linked, type);
    return out.pointer != nullptr;
}

// A record argument, read by its converter from the argument's value as the full call reads it.
template <typename R>
[[gnu::always_inline]] inline bool fastRecord(const se::CallbackInfo &info, int i, R &out) {
    se::Value v;
    se::fast::collectArgument(info, i, v);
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
        se::fast::storeBooleanResult(info, result);
    } else {
        se::fast::storeNumberResult(info, static_cast<double>(result));
    }
}

// The whole call, when the count is right, the receiver wraps a native object of the class and every argument is
// a number; false before anything ran otherwise.
template <typename F, auto Fixed, typename... P>
[[gnu::always_inline]] inline bool fastCall(const se::CallbackInfo &info, const Row *row, Pack<P...>) {
    using S = Sig<F>;
    if (se::fast::argumentCount(info) != static_cast<int>(sizeof...(P))) return false;
    typename S::Class *self = nullptr;
    if constexpr (!std::is_void_v<typename S::Class>) {
        self = se::nativeOf<typename S::Class>(se::fast::receiverOf(info));
        if (!self) return false;
    }
    ::qz::FlatTuple<std::remove_cvref_t<P>...> args{};
    bool ok = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((ok = ok && fastArgument(info, static_cast<int>(I), ::qz::flatGet<I>(args))), ...);
    }(std::index_sequence_for<P...>{});
    if (!ok) return false;
    const F fn = calleeOf<F, Fixed>(row->target);
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        if constexpr (std::is_void_v<typename S::Class>) {
            return fn(fastPass<P>(::qz::flatGet<I>(args))...);
        } else {
            return (self->*fn)(fastPass<P>(::qz::flatGet<I>(args))...);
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

// Starts on a cache line: on its fast path a method's callback is the whole of its call, whose cost otherwise moved
// by some percent with where the linker happened to place it.
template <typename F, typename ResultTag, typename Tags, auto Fixed = nullptr>
[[gnu::aligned(64)]] void methodCallback(const se::CallbackInfo &info) {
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
        if (auto *self = se::nativeOf<typename F::Class>(se::fast::receiverOf(info))) {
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
        if (se::fast::argumentCount(info) > 0) {
            if (auto *self = se::nativeOf<typename F::Class>(se::fast::receiverOf(info))) {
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
        stored = C::to(value, out, se::fast::receiverOf(info));
    } else {
        stored = C::to(value, out);
    }
    if (!stored) [[unlikely]] {
        reportFastCallFailed(info, ran);
        return;
    }
    se::fast::storeResult(info, out);
}

// The same fast paths for every member of one signature, through the row's invoker: the class test reads the
// member's class from it as data, and its thunk makes the call.
template <typename ResultTag, typename R, typename... P>
[[gnu::always_inline]] inline bool fastInvoke(const se::CallbackInfo &info, const Row *row,
                                              const Invoker<R, P...> &m) {
    if (se::fast::argumentCount(info) != static_cast<int>(sizeof...(P))) return false;
    void *self = nullptr;
    if (m.self.slot) {
        self = se::nativeOf(se::fast::receiverOf(info), m.self);
        if (!self) return false;
    }
    ::qz::FlatTuple<std::remove_cvref_t<P>...> args{};
    bool ok = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((ok = ok && fastArgumentOf<P>(info, static_cast<int>(I), ::qz::flatGet<I>(args), m.objects[I])), ...);
    }(std::index_sequence_for<P...>{});
    if (!ok) return false;
    if constexpr ((kFastRecord<P> || ...)) {
        if (!endsTheCall(info, *row)) return false;
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((ok = ok && fastRecordOf<P>(info, static_cast<int>(I), ::qz::flatGet<I>(args))), ...);
        }(std::index_sequence_for<P...>{});
        if (!ok) {
            reportFastCallFailed(info, *row);
            return true;
        }
    }
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return m.call(row->target, self, fastPass<P>(::qz::flatGet<I>(args))...);
    };
    if constexpr (std::is_void_v<R>) {
        call(std::index_sequence_for<P...>{});
    } else if constexpr (std::is_same_v<R, ObjectPointer>) {
        se::Value out;
        if (!m.wrapResult(call(std::index_sequence_for<P...>{}).pointer, out)) [[unlikely]] {
            reportFastCallFailed(info, *row);
        } else {
            se::fast::storeResult(info, out);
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
    if (void *self = se::nativeOf(se::fast::receiverOf(info), m.self)) {
        fastResult(info, *m.at(row->target, self));
        return;
    }
    bodyGetterCallback(info);
}
template <typename T>
void fieldInvokerSetCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    const auto &m = *static_cast<const FieldInvoker<T> *>(row->setInvoker);
    if (se::fast::argumentCount(info) > 0) {
        if (void *self = se::nativeOf(se::fast::receiverOf(info), m.self)) {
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

} // namespace jsb::kit
