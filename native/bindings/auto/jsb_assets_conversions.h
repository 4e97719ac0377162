#pragma once

// The effect records' script side (from their field tables) and the conversions of their variants and maps; the
// buffer and typed-array conversions come with them (jsb_buffer_conversions.h).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>
#include <memory>
#include <variant>

#include "assets/EffectRecords.h"
#include "base/FieldTable.h"
#include "base/InsertionOrderedMap.h"
#include "base/MacroRecord.h"
#include "bindings/auto/jsb_buffer_conversions.h"
#include "bindings/kit/jsb_kit_records.h"
#include "bindings/auto/jsb_macro_conversions.h"

// ---- records declared as field tables -------------------------------------------------------------------------
//
// The effect records (assets/EffectRecords.h, their pipeline states in assets/PassStateRecords.h) are declared
// once as field tables; their script side comes from the same tables: the accessors of their classes, the
// plain-object reading (a wrapped record of the class copied whole, otherwise property by property in table order, a
// missing, undefined or null property leaving its field) and their script forms. Every optional field is read
// fresh: an absent value unsets it; any other value is converted into a new value that is then stored, set, even
// when the conversion failed (which fails the field).

namespace jsb::kit {

// An optional field read fresh (above). To script: undefined when unset; an optional record as a view of the held
// record, an optional map of records as a new plain object of views of its entries, each view keeping the owner's
// script object alive; anything else as a new value.
struct Fresh {};

template <typename T>
struct FieldTagFor {
    using type = Default;
};
template <typename T>
struct FieldTagFor<std::optional<T>> {
    using type = Fresh;
};

template <typename P>
struct FieldMember;
template <typename C, typename M>
struct FieldMember<M C::*> {
    using type = M;
};

template <typename R, size_t... I>
constexpr auto fieldsFromTable(std::index_sequence<I...>) {
    constexpr auto &table = qz::FieldTable<R>::fields;
    return ::qz::flatTuple(
        field<typename FieldTagFor<typename FieldMember<decltype(::qz::flatGet<I>(table).member)>::type>::type>(
            ::qz::flatGet<I>(table).name, ::qz::flatGet<I>(table).member, __LINE__)...);
}

template <typename R>
    requires qz::HasFieldTable<R>
struct Record<R> : RecordTraits<R> {
    static constexpr auto fields = fieldsFromTable<R>(std::make_index_sequence<qz::fieldCount<R>>{});
};

// The effect records' conversions compile once (jsb_effect_records.cpp), for every unit that converts them.
JSB_RECORD_ONCE(qz::RasterizerStateInfo);
JSB_RECORD_ONCE(qz::DepthStencilStateInfo);
JSB_RECORD_ONCE(qz::BlendTargetInfo);
JSB_RECORD_ONCE(qz::BlendStateInfo);
JSB_RECORD_ONCE(qz::IPassStates);
JSB_RECORD_ONCE(qz::IPropertyInfo);
JSB_RECORD_ONCE(qz::IPassInfoFull);
JSB_RECORD_ONCE(qz::ITechniqueInfo);
JSB_RECORD_ONCE(qz::IShaderSource);
JSB_RECORD_ONCE(qz::IBuiltin);
JSB_RECORD_ONCE(qz::IBuiltinInfo);
JSB_RECORD_ONCE(qz::IBuiltins);
JSB_RECORD_ONCE(qz::IDefineInfo);
JSB_RECORD_ONCE(qz::IAttributeInfo);
JSB_RECORD_ONCE(qz::IBlockInfo);
JSB_RECORD_ONCE(qz::IBufferInfo);
JSB_RECORD_ONCE(qz::ISamplerTextureInfo);
JSB_RECORD_ONCE(qz::ISamplerInfo);
JSB_RECORD_ONCE(qz::IInputAttachmentInfo);
JSB_RECORD_ONCE(qz::ITextureInfo);
JSB_RECORD_ONCE(qz::IImageInfo);
JSB_RECORD_ONCE(qz::IDescriptorInfo);
JSB_RECORD_ONCE(qz::IShaderInfo);

// The effect records in the list messages ("vector qz::IDefineInfo convert error at 1").
#define QZ_EFFECT_ELEMENT_NAME_(R)                  \
    template <>                                     \
    struct ElementName<qz::R> {                     \
        static const char *get() { return "qz::" #R; } \
    };
QZ_EFFECT_ELEMENT_NAME_(ITechniqueInfo)
QZ_EFFECT_ELEMENT_NAME_(IPassInfoFull)
QZ_EFFECT_ELEMENT_NAME_(BlendTargetInfo)
QZ_EFFECT_ELEMENT_NAME_(IShaderInfo)
QZ_EFFECT_ELEMENT_NAME_(IDefineInfo)
QZ_EFFECT_ELEMENT_NAME_(IAttributeInfo)
QZ_EFFECT_ELEMENT_NAME_(IBlockInfo)
QZ_EFFECT_ELEMENT_NAME_(ISamplerTextureInfo)
QZ_EFFECT_ELEMENT_NAME_(ISamplerInfo)
QZ_EFFECT_ELEMENT_NAME_(ITextureInfo)
QZ_EFFECT_ELEMENT_NAME_(IBufferInfo)
QZ_EFFECT_ELEMENT_NAME_(IImageInfo)
QZ_EFFECT_ELEMENT_NAME_(IInputAttachmentInfo)
QZ_EFFECT_ELEMENT_NAME_(IDescriptorInfo)
QZ_EFFECT_ELEMENT_NAME_(IBuiltin)
QZ_EFFECT_ELEMENT_NAME_(EffectCombination)
#undef QZ_EFFECT_ELEMENT_NAME_

// A record that shows as a view of itself (a class of its own, no plain form).
template <typename T>
inline constexpr bool kShownAsView = false;
template <typename T>
    requires HasRecord<T>
inline constexpr bool kShownAsView<T> = !Record<T>::plain;

// Script objects viewing `native` as a T (views only: owning wrappers at the same address, such as the record
// whose first field it is, stay) lose their native object, so that none of them reaches memory about to go.
void detachViewsAs(void *native, se::ScriptClass *cls);

// Detaches the views of a value and of everything inside it that script can view: nested records, set optional
// records and the entries of maps of records.
template <typename T>
void detachTree(T &value) {
    if constexpr (qz::HasFieldTable<T>) {
        detachViewsAs(&value, se::ClassRegistry::get<T>());
        qz::forEachField<T>([&](const auto &f) { detachTree(value.*(f.member)); });
    } else if constexpr (qz::isOptionalField<T>) {
        if (value) detachTree(*value);
    } else if constexpr (requires { typename T::mapped_type; value.begin()->second; }) {
        if constexpr (qz::HasFieldTable<typename T::mapped_type>) {
            for (auto &entry : value) detachTree(entry.second);
        }
    } else if constexpr (kShownAsView<T>) {
        detachViewsAs(&value, se::ClassRegistry::get<T>());
    }
}

template <typename M>
inline constexpr bool kRecordMap = false;
template <typename R>
inline constexpr bool kRecordMap<std::unordered_map<std::string, R>> = qz::HasFieldTable<R>;

// Before `to` takes the values of `from`: the views of what goes with it lose their native object, namely the set
// optional records of `to` that `from` leaves unset (and what they hold) and the entries of its maps of records.
template <typename T>
void detachWhatGoes(T &to, const T &from) {
    if constexpr (qz::HasFieldTable<T>) {
        qz::forEachField<T>([&](const auto &f) { detachWhatGoes(to.*(f.member), from.*(f.member)); });
    } else if constexpr (qz::isOptionalField<T>) {
        if (!to) return;
        if (!from) {
            detachTree(*to);
        } else {
            detachWhatGoes(*to, *from);
        }
    } else if constexpr (kRecordMap<T>) {
        detachTree(to);
    }
}

template <>
struct Conv<Fresh> : NativeTypeForm {
    template <typename T>
    static bool from(const se::Value &v, std::optional<T> &out) {
        if (v.isNullOrUndefined()) {
            if (out) detachTree(*out);
            out.reset();
            return true;
        }
        T fresh{};
        const bool ok = Conv<T>::from(v, fresh);
        // A set record keeps its storage (views of it stay valid), but what it holds may go.
        if (out) detachWhatGoes(*out, fresh);
        if (out) {
            *out = std::move(fresh);
        } else {
            out.emplace(std::move(fresh));
        }
        return ok;
    }
    template <typename T>
    static bool to(const std::optional<T> &value, se::Value &out) {
        return Conv<std::optional<T>>::to(value, out);
    }
    template <typename T>
    static bool show(std::optional<T> &value, se::Value &out, se::Object *owner) {
        if (!value) {
            out.assignUndefined();
            return true;
        }
        if constexpr (kShownAsView<T>) {
            return viewOf(&*value, out, owner);
        } else if constexpr (kRecordMap<T>) {
            return viewsByKey(*value, out, owner);
        } else {
            return Conv<T>::to(*value, out);
        }
    }
};

// ---- variants ---------------------------------------------------------------------------------------------------

// The candidate values of one define: from an array, its first element's kind decides booleans, integers or
// texts; an empty array is an empty boolean list and fails; anything but an array fails with its line and
// changes nothing, as does a first element of another kind.
template <>
struct Conv<qz::IPreCompileInfoValueType> : ConvText<true, "array of booleans, integers or strings"> {
    static bool from(const se::Value &v, qz::IPreCompileInfoValueType &out);
    static bool to(const qz::IPreCompileInfoValueType &value, se::Value &out);
};

// A property's value: an array gives its numbers as floats (0 for what is no number), a text the text; anything
// else leaves the value. Never fails. To script: undefined for none.
template <>
struct Conv<qz::IPropertyValue> : ConvText<false, "array of numbers or string"> {
    static bool from(const se::Value &v, qz::IPropertyValue &out);
    static bool to(const qz::IPropertyValue &value, se::Value &out);
};

// An editor hint of a property: a number as a float, a boolean, a text, an array as floats, a typed array as the
// whole floats its bytes hold; any other object is an empty float list and fails with the vector line; other
// kinds are none.
template <>
struct Conv<qz::IPropertyEditorValue> : ConvText<true, "number, boolean, string, array of numbers or typed array"> {
    static bool from(const se::Value &v, qz::IPropertyEditorValue &out);
    static bool to(const qz::IPropertyEditorValue &value, se::Value &out);
};

// An editor hint of a define: a boolean or a text; anything else leaves it. Never fails.
template <>
struct Conv<qz::IDefineEditorValue> : ConvText<false, "boolean or string"> {
    static bool from(const se::Value &v, qz::IDefineEditorValue &out);
    static bool to(const qz::IDefineEditorValue &value, se::Value &out);
};

// A property's uniform handle: elements 0 (a text), 1 and 2 (numbers) of an object, into a fresh triple; the text
// decides the result; anything but an object fails. To script a new array [name, offset, type].
template <>
struct Conv<qz::IPropertyHandleInfo> : ConvText<true, "array [name: string, offset: number, type: number]"> {
    static bool from(const se::Value &v, qz::IPropertyHandleInfo &out);
    static bool to(const qz::IPropertyHandleInfo &value, se::Value &out);
};

// Maps that keep their insertion order (a define combination, the effect registry): to script a new plain object
// in that order; from script an object's own properties, each converted into the entry of its name, the result
// false when one did not convert. Anything but an object fails.
template <typename V>
struct Conv<qz::InsertionOrderedMap<std::string, V>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("object by name of ");
        scriptFormOf<V>(f);
    }
    static bool from(const se::Value &v, qz::InsertionOrderedMap<std::string, V> &out) {
        if (!v.isObject()) return false;
        se::Object *object = v.asObject();
        std::vector<std::string> keys;
        object->ownPropertyNames(&keys);
        bool ok = true;
        se::Value item;
        for (const std::string &key : keys) {
            if (!object->readPropertyByText(key, &item)) continue;
            ok = Conv<V>::from(item, out[key]) && ok;
        }
        return ok;
    }
    static bool to(const qz::InsertionOrderedMap<std::string, V> &value, se::Value &out) {
        se::Object *object = se::Object::newPlainObject();
        if (!object) return false;
        se::Value keep(object, true); // rooted while it is filled: wrapping a value may collect
        se::dropReference(object);
        se::Value item;
        for (const auto &[key, entry] : value) {
            if (!Conv<V>::to(entry, item)) item.assignNull();
            object->writeProperty(key, item);
        }
        out.assignObject(object);
        return true;
    }
};

} // namespace jsb::kit
