#pragma once

// Value records declared once, as a list of fields.
//
// A record's fields are written as an X-list of (member, type, initialiser), in the order the scripts read them:
//
//     #define QZ_BLEND_TARGET_INFO_FIELDS(X) X(blend, std::optional<bool>, {}) X(blendSrc, ...) ...
//     struct BlendTargetInfo {
//         QZ_BLEND_TARGET_INFO_FIELDS(QZ_FIELD_MEMBER)
//     };
//     QZ_FIELD_TABLE(BlendTargetInfo, QZ_BLEND_TARGET_INFO_FIELDS)
//
// The list declares the members, so the record's copy, move and destruction go member by member in the list's
// order. QZ_FIELD_TABLE makes qz::FieldTable<R>::fields, a constexpr FlatTuple of qz::Field (name, member pointer)
// that any consumer walks with qz::forEachField: copyFields below, the script conversions and accessors. A member
// named after a keyword of the language carries a trailing underscore that its field name drops (`switch_` is the
// field "switch"). Members the scripts do not see are declared outside the list.

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/FlatTuple.h"

namespace qz {

template <typename R, typename M>
struct Field {
    using Record = R;
    using Member = M;
    const char *name;
    M R::*member;
};

// Specialised for every record by QZ_FIELD_TABLE: `static constexpr auto fields`, a FlatTuple of Field.
template <typename R>
struct FieldTable;

template <typename R>
concept HasFieldTable = requires { FieldTable<R>::fields; };

template <typename R>
inline constexpr size_t fieldCount = flatSize<decltype(FieldTable<R>::fields)>;

// Calls fn(field) for every field of R, in table order.
template <typename R, typename Fn>
constexpr void forEachField(Fn &&fn) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        (fn(flatGet<I>(FieldTable<R>::fields)), ...);
    }(std::make_index_sequence<fieldCount<R>>{});
}

template <typename T>
struct IsOptionalField : std::false_type {};
template <typename T>
struct IsOptionalField<std::optional<T>> : std::true_type {};
template <typename T>
inline constexpr bool isOptionalField = IsOptionalField<std::remove_cvref_t<T>>::value;

inline constexpr size_t noField = static_cast<size_t>(-1);

// Position of the field called `name` in R's table, or noField.
template <typename R>
constexpr size_t fieldIndex(std::string_view name) {
    size_t found = noField;
    size_t index = 0;
    forEachField<R>([&](const auto &field) {
        if (found == noField && name == field.name) found = index;
        ++index;
    });
    return found;
}

enum class FieldCopy {
    All, // every field, a set or unset optional with its state
    Set, // only the optionals set in the source (an unset field overrides nothing); other fields always
};

// Copies the fields of `from` into the fields of `to` that have the same name (the two records may differ), in
// the order of To's table, leaving out the names `skip` answers true for; skip is evaluated at compile time.
template <FieldCopy Mode, typename To, typename From, typename Skip>
void copyFields(To &to, const From &from, Skip skip) {
    static_assert(std::is_empty_v<Skip>, "the skip predicate is a constant (a lambda without captures)");
    (void)skip;
    constexpr auto &toFields = FieldTable<To>::fields;
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                constexpr auto toField = flatGet<I>(toFields);
                constexpr size_t J = fieldIndex<From>(toField.name);
                if constexpr (J != noField && !Skip{}(std::string_view(toField.name))) {
                    constexpr auto fromField = flatGet<J>(FieldTable<From>::fields);
                    const auto &value = from.*fromField.member;
                    if constexpr (Mode == FieldCopy::Set && isOptionalField<decltype(value)>) {
                        if (value) to.*toField.member = value;
                    } else {
                        to.*toField.member = value;
                    }
                }
            }(),
            ...);
    }(std::make_index_sequence<fieldCount<To>>{});
}

template <FieldCopy Mode, typename To, typename From>
void copyFields(To &to, const From &from) {
    copyFields<Mode>(to, from, [](std::string_view) { return false; });
}

// A table's fields after the tag its macro starts the list with (each entry brings its leading comma).
struct FieldListStart {};
template <typename... F>
constexpr FlatTuple<F...> fieldList(FieldListStart, F... fields) {
    return flatTuple(fields...);
}

// The field name of a member: its text without one trailing underscore.
template <size_t N>
struct FieldNameText {
    char text[N]{};
    consteval FieldNameText(const char (&member)[N]) { // NOLINT(google-explicit-constructor)
        size_t length = N - 1;
        if (length > 0 && member[length - 1] == '_') --length;
        for (size_t i = 0; i < length; ++i) text[i] = member[i];
    }
};
template <FieldNameText Member>
inline constexpr const char *fieldName = Member.text;

} // namespace qz

// Declares one member of an X-list entry.
#define QZ_FIELD_MEMBER(member, Type, init) Type member init;

#define QZ_FIELD_ENTRY_(member, Type, init) , ::qz::Field<Record, Type>{::qz::fieldName<#member>, &Record::member}

// The field table of record R from its X-list; used in namespace qz.
#define QZ_FIELD_TABLE(R, LIST)                                                                    \
    template <>                                                                                    \
    struct FieldTable<R> {                                                                         \
        using Record = R;                                                                          \
        static constexpr auto fields = ::qz::fieldList(::qz::FieldListStart{} LIST(QZ_FIELD_ENTRY_)); \
    };
