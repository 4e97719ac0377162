#pragma once

// The binding kit's rows for records a native object holds (views that keep their owner alive), record copies,
// pointers into script memory and counted records read by hand.

#include "bindings/kit/jsb_kit_members.h"

namespace jsb::kit {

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
    return std::array<Row, sizeof...(I)>{recordRow(::qz::flatGet<I>(Record<R>::fields))...};
}
template <typename R>
inline constexpr auto recordRows =
    makeRecordRows<R>(std::make_index_sequence<::qz::flatSize<decltype(Record<R>::fields)>>{});

// A record's accessors followed by the other members of its class.
template <size_t N, size_t M>
constexpr std::array<Row, N + M> joinRows(const std::array<Row, N> &fields, const Row (&members)[M]) {
    std::array<Row, N + M> rows{};
    for (size_t i = 0; i < N; ++i) rows[i] = fields[i];
    for (size_t i = 0; i < M; ++i) rows[N + i] = members[i];
    return rows;
}

} // namespace jsb::kit
