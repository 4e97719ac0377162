#pragma once

// Material property values from script: the alternative is chosen from the kind and shape of the script value.
// Undefined and null are empty; a number without a fractional part an integer, any other number a float; an
// object with "_val" a packed colour; with "x", "y", "z" and "w" a quaternion (when it also has "getEulerAngles")
// or a four-vector; with "x", "y" and "z" a three-vector; with "x" and "y" a two-vector; with "m00" and "m08" a
// 4 x 4 (with "m15") or 3 x 3 matrix; any other object a texture. A texture must be an object of a texture-asset
// class or of the device texture class (or wrap nothing): an object of any other class, a node that happens to
// have "_id" among them, is refused rather than read as a texture. Strings, booleans and big integers are refused.
// A refused value leaves the property as it was.

#include <type_traits>
#include <variant>

#include "assets/MaterialProperty.h"
#include "assets/TextureBase.h"
#include "bindings/auto/jsb_assets_conversions.h"
#include "bindings/kit/jsb_conversions.h"
#include "bindings/kit/jsb_kit_records.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "renderer/gfx-device/Texture.h"
#include "scene/Material.h"

namespace jsb::kit {

template <>
struct ElementName<qz::MaterialProperty> {
    static const char *get() { return "qz::MaterialProperty"; }
};

template <>
struct Conv<qz::MaterialProperty> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("number, `jsb.Vec2`, `jsb.Vec3`, `jsb.Vec4`, `jsb.Color`, `jsb.Mat3`, `jsb.Mat4`, `jsb.Quat` or "
               "texture");
        if (!f.isResult()) f.text(" (or the same as a plain object; undefined or null: none)");
    }

    static bool from(const se::Value &v, qz::MaterialProperty &out);

    // Empty is undefined, numbers are numbers, textures their script objects (null for none). A math value goes
    // out as an object of its own over a copy: the stored value may be replaced, and its memory freed, while the
    // script object still lives.
    static bool to(const qz::MaterialProperty &value, se::Value &out);
};

// One value, or a list of values for an array uniform (a script array; an element that is refused is reported and
// stays empty).
template <>
struct Conv<qz::MaterialPropertyVariant> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        Conv<qz::MaterialProperty>::script(f);
        f.text(", or an array of these for an array uniform");
    }

    static bool from(const se::Value &v, qz::MaterialPropertyVariant &out);

    // Empty is undefined, one value as above, a list a new array of its values.
    static bool to(const qz::MaterialPropertyVariant &value, se::Value &out);
};

// The math alternatives of a property value: those that script sees as objects of their classes.
template <typename T>
inline constexpr bool kMathValue = std::is_same_v<T, qz::Vec2> || std::is_same_v<T, qz::Vec3> ||
                                   std::is_same_v<T, qz::Vec4> || std::is_same_v<T, qz::Color> ||
                                   std::is_same_v<T, qz::Mat3> || std::is_same_v<T, qz::Mat4> ||
                                   std::is_same_v<T, qz::Quaternion>;

// A value where a material stores it (null: no table holds the name), to script: null, undefined for an empty
// value, numbers, textures as their script objects, and a math value as a view of the stored value: an object of
// its class over the material's own memory, so that writing its fields writes the property in place, its methods
// work on the property, and reading the property again gives the same object. A list is a new array of such
// values. A view keeps the material's script object (the owner) alive. Before the material frees a value or
// gives its memory to a value of another kind (the property set to another type, the tables cleared, rebuilt or
// written from script, the material gone), it tells its stored-values hook, releaseStoredValueViews: the views of
// that memory then lose their native object, and read undefined, rather than reach freed or retyped memory.
struct StoredValue {};
template <>
struct Conv<StoredValue> {
    static void script(ScriptForm &f) {
        f.text("null, undefined, number, texture, or a math value viewing the stored property (an array of these "
               "for a list)");
    }
    static bool to(const qz::MaterialPropertyVariant *value, se::Value &out, se::Object *owner);
    static bool to(const qz::MaterialPropertyVariant &value, se::Value &out, se::Object *owner);
};
// A material's tables as stored values: a new array of plain objects, one per table, each entry a stored value.
struct StoredTables {};
template <>
struct Conv<StoredTables> {
    static void script(ScriptForm &f) {
        f.text("array of objects, one per pass, of the stored property values by name");
    }
    static bool to(const std::vector<qz::Material::PropertyMap> &tables, se::Value &out, se::Object *owner);
};
// The material's stored-values hook (qz::Material::setStoredValuesHook): the views of one stored value, or of
// every value of the material's tables, let go of it.
void releaseStoredValueViews(const qz::Material *material, const qz::MaterialPropertyVariant *value);

// A value computed for the call (a pass uniform read back), to script: a math value as an object of its class over
// a copy that belongs to the object (changing it changes nothing else); empty as undefined, numbers and textures
// as for stored values.
struct ValueCopy {};
template <>
struct Conv<ValueCopy> {
    static void script(ScriptForm &f) { f.text("undefined, number, texture, or a math value (a new copy)"); }
    static bool to(const qz::MaterialProperty &value, se::Value &out);
};

// One record for every pass, or a list of one per pass: an array is the list, anything else the one record. The
// value is replaced whatever the reading gave, so a failed reading leaves an empty record or list.
template <typename R>
struct Conv<std::variant<R, std::vector<R>>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        scriptFormOf<R>(f);
        f.text(", or an array of one per pass");
    }

    static bool from(const se::Value &v, std::variant<R, std::vector<R>> &out) {
        if (v.isObject() && v.asObject()->isArray()) {
            std::vector<R> list;
            const bool ok = Conv<std::vector<R>>::from(v, list);
            out = std::move(list);
            return ok;
        }
        R one{};
        const bool ok = Conv<R>::from(v, one);
        out = std::move(one);
        return ok;
    }

    // One record as one script value, a list as a new array of them.
    static bool to(const std::variant<R, std::vector<R>> &value, se::Value &out) {
        return std::visit([&out](const auto &alternative) {
            return Conv<std::decay_t<decltype(alternative)>>::to(alternative, out);
        }, value);
    }
};

template <>
struct ElementName<qz::IPassStates> {
    static const char *get() { return "qz::IPassStates"; }
};

// What a material is made from. The effect is held by plain pointer (a plain object gives none, an object of
// another class is refused); the optional fields are read fresh.
template <>
struct Record<qz::IMaterialInfo> : RecordTraits<qz::IMaterialInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(effectAsset), JSB_FIELD_AS(effectName, Fresh), JSB_FIELD_AS(technique, Fresh),
                        JSB_FIELD_AS(defines, Fresh), JSB_FIELD_AS(states, Fresh));
};

} // namespace jsb::kit
