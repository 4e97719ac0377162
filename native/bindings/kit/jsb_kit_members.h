#pragma once

// The binding kit's rows made from native members: the signature each row carries for the reference, and the
// row makers the JSB_ macros of jsb_kit.h expand to.

#include "bindings/kit/jsb_kit_callbacks.h"

namespace jsb::kit {

// ---- signatures: what a member takes and gives, for the reference ---------------------------------------------
//
// Made per signature without its class, like the bodies: a row points at the one constant of its argument and
// result types and tags, which holds the form writers of their converters (scriptFormOf). Constant data only: no
// code is made per member, and no call reads it.

// The form of a value of native type N converted under Tag.
template <typename Tag, typename N>
inline constexpr ScriptForm::Writer kFormOf = &scriptFormOf<ConvOf<Tag, N>, std::remove_cvref_t<N>>;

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
} // namespace jsb::kit
