#pragma once

// The binding kit's records: a native struct declared once with its fields' converters, read from plain objects,
// copied from wrapped ones and described for the script API's reference.

#include "base/FlatTuple.h"
#include "bindings/kit/jsb_kit_rows.h"

namespace jsb::kit {

// ---- records ----------------------------------------------------------------------------------------------------

// What a property that is missing, undefined or null does when a plain object is read as a record.
enum class Absent : uint8_t {
    Keep,   // the field keeps its value, silently
    Report, // "Property '%s' is not set" and the field keeps its value; a field that does not convert writes
            // "Convert property '%s' failed"; the record converts whatever was reported
    Fail,   // "Property '%s' is not set" for each, then the record's rejection text, and the conversion fails
};

// A record field: its property name, the member and the tag it converts by (Default: the member type's rule).
template <typename P, typename Tag>
struct Field {
    const char *name;
    P member;
    int line;
};
template <typename Tag = Default, typename C, typename T>
constexpr Field<T C::*, Tag> field(const char *name, T C::*member, int line) {
    return {name, member, line};
}

// The converter of a member of type N under a tag.
template <typename Tag, typename N>
struct ConvFor {
    using type = Conv<Tag>;
};
template <typename N>
struct ConvFor<Default, N> {
    using type = Conv<N>;
};
template <typename Tag, typename N>
using ConvOf = typename ConvFor<Tag, std::remove_cvref_t<N>>::type;

// One declaration per record, specialised for each record type:
//     template <> struct jsb::kit::Record<qz::Vec3> : jsb::kit::RecordTraits<qz::Vec3> {
//         static constexpr const char *name = "Vec3";          // "Convert parameter to Vec3 failed!"
//         static constexpr Absent absent = Absent::Fail;
//         static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(x), JSB_FIELD(y), JSB_FIELD(z));
//     };
// From script: a value that is not an object writes the rejection text (when the record has a name) and fails; an
// object wrapping a native record of the record's class is copied whole; an object wrapping another class fails
// (records without a class of their own read its properties instead); a plain object is read field by field in
// declaration order, every field read whatever an earlier one did, a fallible field that fails failing the record.
// To script: a new plain object with the fields (and "type" when the record has a typeTag) when `plain`, else a new
// instance of the record's class over a heap copy that dies with it.
template <typename R>
struct Record;

template <typename R>
struct RecordTraits {
    using Type = R;
    static constexpr const char *name = nullptr;
    static constexpr Absent absent = Absent::Keep;
    static constexpr bool plain = false;
    static constexpr int typeTag = -1;
};

#define JSB_FIELD(member) ::jsb::kit::field(#member, &Type::member, __LINE__)
#define JSB_FIELD_AS(member, Tag) ::jsb::kit::field<Tag>(#member, &Type::member, __LINE__)

template <typename R>
concept HasRecord = requires { Record<R>::fields; };

[[gnu::cold]] void reportRejection(const char *recordName);
[[gnu::cold]] void reportPropertyNotSet(const char *property);
[[gnu::cold]] void reportPropertyFailed(const char *property);
bool readRecordProperty(se::Object *object, const char *name, se::Value &out);

// A record's fields as data, so that the field-by-field reading, writing and describing is compiled once, in the
// kit, rather than once per record: each field's name and what converts it (made for the field's member).
struct RecordField {
    const char *name;
    bool (*read)(const se::Value &v, void *record);
    bool (*write)(const void *record, se::Value &out);
    ScriptForm::Writer form;
};
// A field's conversions, out of line.
template <typename C, typename N>
[[gnu::noinline]] bool convertFrom(const se::Value &v, N &out) {
    return C::from(v, out);
}
template <typename C, typename N>
[[gnu::noinline]] bool convertTo(const N &value, se::Value &out) {
    return C::to(value, out);
}
// Reads each field of a plain object into `record` in order, every field whatever an earlier one did, by the rule
// `absent` for missing properties; false when a fallible field failed (not under Absent::Report) or, under
// Absent::Fail, when a property was missing (after the rejection text of the record named `name`).
bool readRecordFields(se::Object *object, void *record, const RecordField *fields, size_t count, Absent absent,
                      const char *name);
// Writes each field into `object`; a field that does not convert is left out, and the writing answers false.
bool writeRecordFields(se::Object *object, const void *record, const RecordField *fields, size_t count);
void recordFieldForms(ScriptForm &f, const RecordField *fields, size_t count);

// A record whose conversions compile once: the header that declares its Record<R> adds JSB_RECORD_ONCE(R) (inside
// namespace jsb::kit, before any use), and one source file JSB_RECORD_ONCE_DEFINE(R); every other file then calls
// that one copy of the field-by-field reading and writing instead of compiling it (and all it nests) again.
template <typename R>
struct Once;
template <typename R>
inline constexpr bool kOnce = false;

#define JSB_RECORD_ONCE(R)                                                                                         \
    template <>                                                                                                    \
    inline constexpr bool kOnce<R> = true;                                                                         \
    template <>                                                                                                    \
    struct Once<R> {                                                                                               \
        static bool from(const se::Value &v, R &out);                                                              \
        static bool to(const R &value, se::Value &out);                                                            \
        static void script(ScriptForm &f);                                                                         \
    }
#define JSB_RECORD_ONCE_DEFINE(R)                                                                                  \
    bool ::jsb::kit::Once<R>::from(const se::Value &v, R &out) {                                                   \
        return ::jsb::kit::Conv<R>::template readAs<::jsb::kit::Record<R>::absent>(v, out);                        \
    }                                                                                                              \
    bool ::jsb::kit::Once<R>::to(const R &value, se::Value &out) { return ::jsb::kit::Conv<R>::write(value, out); } \
    void ::jsb::kit::Once<R>::script(::jsb::kit::ScriptForm &f) { ::jsb::kit::Conv<R>::recordForm(f); }

template <typename R>
    requires HasRecord<R>
struct Conv<R> {
    static constexpr bool fallible = true;
    using D = Record<R>;

    static void script(ScriptForm &f) {
        if constexpr (kOnce<R>) {
            Once<R>::script(f);
        } else {
            recordForm(f);
        }
    }
    static void recordForm(ScriptForm &f) { f.record(typeid(R), D::name, D::plain, &fieldForms); }
    static void fieldForms(ScriptForm &f) { recordFieldForms(f, kForms.data(), kCount); }

    static bool from(const se::Value &v, R &out) {
        if constexpr (kOnce<R>) {
            return Once<R>::from(v, out);
        } else {
            return readAs<D::absent>(v, out);
        }
    }

    // The reading with another rule for absent properties (Lenient<R> reads with Absent::Report).
    template <Absent A>
    static bool readAs(const se::Value &v, R &out) {
        if (!v.isObject()) {
            if (D::name) reportRejection(D::name);
            return false;
        }
        se::Object *object = v.asObject();
        if (object->nativePointer() && se::ClassRegistry::get<R>()) {
            R *native = se::nativeOf<R>(object);
            if (!native) return false;
            out = *native;
            return true;
        }
        return readRecordFields(object, &out, kReaders.data(), kCount, A, D::name);
    }

    static bool to(const R &value, se::Value &out) {
        if constexpr (kOnce<R>) {
            return Once<R>::to(value, out);
        } else {
            return write(value, out);
        }
    }
    static bool write(const R &value, se::Value &out) {
        if constexpr (D::plain) {
            se::Object *object = se::Object::newPlainObject();
            if (!object) return false;
            se::Value keep(object, true); // rooted while it is filled: a field's conversion may collect
            se::dropReference(object);
            const bool ok = writeRecordFields(object, &value, kWriters.data(), kCount);
            if constexpr (D::typeTag >= 0) object->writeProperty("type", se::Value(static_cast<int32_t>(D::typeTag)));
            out.assignObject(object);
            return ok;
        } else {
            return wrap<R>(new R(value), out, Hold::RawOwned);
        }
    }

private:
    template <typename F>
    struct FieldTag;
    template <typename P, typename Tag>
    struct FieldTag<Field<P, Tag>> {
        using type = Tag;
    };
    static constexpr size_t kCount = ::qz::flatSize<decltype(D::fields)>;
    template <size_t I>
    using FieldAt = ::qz::FlatElement<I, decltype(D::fields)>;
    template <size_t I>
    using MemberAt = decltype(std::declval<R &>().*(::qz::flatGet<I>(D::fields).member));
    template <size_t I>
    using ConvAt = ConvOf<typename FieldTag<FieldAt<I>>::type, MemberAt<I>>;
    // The thunks of field I: its conversions on the field inside a record of type R, one copy of each per converter
    // and field type however many fields and records have it.
    template <size_t I>
    static bool readField(const se::Value &v, void *record) {
        return convertFrom<ConvAt<I>>(v, static_cast<R *>(record)->*(::qz::flatGet<I>(D::fields).member));
    }
    template <size_t I>
    static bool writeField(const void *record, se::Value &out) {
        return convertTo<ConvAt<I>>(static_cast<const R *>(record)->*(::qz::flatGet<I>(D::fields).member), out);
    }
    template <size_t I>
    static constexpr ScriptForm::Writer fieldForm() {
        return &scriptFormOf<ConvAt<I>, std::remove_cvref_t<MemberAt<I>>>;
    }
    // One table a use, each made only where its use is, so that a record only read makes no writers.
    template <size_t... I>
    static constexpr std::array<RecordField, kCount> readers(std::index_sequence<I...>) {
        return {RecordField{::qz::flatGet<I>(D::fields).name, &readField<I>, nullptr, nullptr}...};
    }
    template <size_t... I>
    static constexpr std::array<RecordField, kCount> writers(std::index_sequence<I...>) {
        return {RecordField{::qz::flatGet<I>(D::fields).name, nullptr, &writeField<I>, nullptr}...};
    }
    template <size_t... I>
    static constexpr std::array<RecordField, kCount> forms(std::index_sequence<I...>) {
        return {RecordField{::qz::flatGet<I>(D::fields).name, nullptr, nullptr, fieldForm<I>()}...};
    }
    static constexpr std::array<RecordField, kCount> kReaders = readers(std::make_index_sequence<kCount>{});
    static constexpr std::array<RecordField, kCount> kWriters = writers(std::make_index_sequence<kCount>{});
    static constexpr std::array<RecordField, kCount> kForms = forms(std::make_index_sequence<kCount>{});
};

// A record read with the lenient rule whatever its own: a missing property writes "Property '%s' is not set" and
// leaves its field as it was, and the record converts (the vector and quaternion arguments and fields of the
// scene and geometry classes). Fields of a record class read under this tag are views, as under Default.
template <typename R>
struct Lenient {};
template <typename R>
struct Conv<Lenient<R>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { Conv<R>::script(f); }
    static bool from(const se::Value &v, R &out) { return Conv<R>::template readAs<Absent::Report>(v, out); }
    static bool to(const R &value, se::Value &out) { return Conv<R>::to(value, out); }
};
template <typename Tag>
inline constexpr bool kViewTag = std::is_same_v<Tag, Default>;
template <typename R>
inline constexpr bool kViewTag<Lenient<R>> = true;

} // namespace jsb::kit
