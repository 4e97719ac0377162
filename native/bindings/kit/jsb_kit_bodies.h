#pragma once

// The binding kit's bodies: the frame every bound member runs through (argument storage, the native this and its
// class test, conversion in order, the native call, the result), one body per signature without its class.

#include "bindings/kit/jsb_kit_records.h"

namespace jsb::kit {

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
[[gnu::always_inline]] inline bool convertArgs(const se::CallState &s, ::qz::FlatTuple<typename Arg<P>::Store...> &t,
                                               std::index_sequence<I...>) {
    const se::ValueArray &args = s.args();
    bool ok = true;
    // Conversions are chained: the first failure skips the rest.
    ((ok = ok && convertOne<ConvOf<typename TagAt<Tags, I>::type, typename Arg<P>::Store>>(s, args[I],
                                                                                          ::qz::flatGet<I>(t))),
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
    ::qz::FlatTuple<typename Arg<P>::Store...> t{};
    if constexpr (sizeof...(P) > 0) {
        // Conversions are chained: the first failure skips the rest.
        const bool converted = [&]<size_t... I>(std::index_sequence<I...>) {
            const se::ValueArray &args = s.args();
            bool ok = true;
            ((ok = ok && convertInvoked<Tags, I, P>(s, args[I], ::qz::flatGet<I>(t), m.objects[I])), ...);
            return ok;
        }(std::index_sequence_for<P...>{});
        if (!converted) {
            reportArguments(r, H);
            return false;
        }
    }
    const void *target = H == Half::Setter ? r.setTarget : r.target;
    auto call = [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return m.call(target, self, Arg<P>::pass(::qz::flatGet<I>(t))...);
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

// The type-independent half of a field's accessors, compiled once in the kit: the native this through the field's
// class, then `step` on it (the field's own half, which reaches the field through the invoker's thunk and converts
// it), writing the member's argument lines for `half` when the step fails.
using FieldStep = bool (*)(se::CallState &s, const Row &r, const void *invoker, void *self);
bool fieldThrough(se::CallState &s, const Row &r, Half half, const NativeType &type, const void *invoker,
                  FieldStep step);

// A field's conversions: the converter's one copy in the unit (convertFrom, convertTo), which the records that have
// a field of the type share, unless the converter keeps the owner's script object or is a number's.
template <typename C, typename T>
bool fieldTo(T &field, se::Value &out, se::Object *owner) {
    if constexpr (requires { C::to(field, out, owner); }) {
        return C::to(field, out, owner);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        return C::to(field, out);
    } else {
        return convertTo<C>(field, out);
    }
}
template <typename C, typename T>
bool fieldFrom(const se::Value &v, T &field, se::Object *owner) {
    if constexpr (requires { C::from(v, field, owner); }) {
        return C::from(v, field, owner);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        return C::from(v, field);
    } else {
        return convertFrom<C>(v, field);
    }
}

template <typename T, typename Tag>
bool fieldGetStep(se::CallState &s, const Row &r, const void *invoker, void *self) {
    T &field = *static_cast<const FieldInvoker<T> *>(invoker)->at(r.target, self);
    if constexpr (requires { ConvOf<Tag, T>::show(field, s.rval(), s.thisObject()); }) {
        // A converter that decides itself what of the field it shows as views (an optional record, a map of
        // records), given the field and its owner's script object, which its views keep alive.
        return ConvOf<Tag, T>::show(field, s.rval(), s.thisObject());
    } else if constexpr (isView<Tag, T>()) {
        return viewOf(&field, s.rval(), s.thisObject());
    } else {
        return fieldTo<ConvOf<Tag, T>>(field, s.rval(), s.thisObject());
    }
}
template <typename T, typename Tag>
bool fieldSetStep(se::CallState &s, const Row &r, const void *invoker, void *self) {
    T &field = *static_cast<const FieldInvoker<T> *>(invoker)->at(r.setTarget, self);
    return fieldFrom<ConvOf<Tag, T>>(s.args()[0], field, s.thisObject());
}

template <typename T, typename Tag>
bool fieldGet(se::CallState &s, const Row &r, const FieldInvoker<T> &m) {
    return fieldThrough(s, r, Half::Main, m.self, &m, &fieldGetStep<T, Tag>);
}
template <typename T, typename Tag>
bool fieldSet(se::CallState &s, const Row &r, const FieldInvoker<T> &m) {
    return fieldThrough(s, r, Half::Setter, m.self, &m, &fieldSetStep<T, Tag>);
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
    ::qz::FlatTuple<typename Arg<A>::Store...> t{};
    if constexpr (sizeof...(A) > 0) {
        if (!convertArgs<Args<>, A...>(s, t, std::index_sequence_for<A...>{})) {
            reportArguments(r);
            return false;
        }
    }
    [&]<size_t... I>(std::index_sequence<I...>) {
        attachNew<T>(s, Arg<A>::pass(::qz::flatGet<I>(t))...);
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
        ::qz::FlatTuple<typename Arg<P>::Store...> t{};
        if constexpr (sizeof...(P) > 0) {
            if (!convertArgs<Args<>, P...>(s, t, std::index_sequence_for<P...>{})) {
                reportArguments(r);
                return false;
            }
        }
        auto made = [&]<size_t... I>(std::index_sequence<I...>) { return fn(Arg<P>::pass(::qz::flatGet<I>(t))...); };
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

} // namespace jsb::kit
