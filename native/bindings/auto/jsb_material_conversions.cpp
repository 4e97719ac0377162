/*
 * Reads script values into material properties and writes properties back to script, either as
 * copies or as views of the stored memory. Reading picks the alternative from the script value's
 * kind, then its tested shape, then its native class, and assigns a property only once the reading
 * has succeeded. Stored values go out through one visitor that wraps math alternatives by address
 * and ties them to the owner. The release functions walk the same variants and detach by the same
 * addresses, so they must run while the value is still in place.
 */
#include "bindings/auto/jsb_material_conversions.h"

#include <cmath>
#include <type_traits>
#include <variant>

#include "bindings/auto/jsb_material_shapes.h"

namespace jsb::kit {

namespace {

// One stored value to script: a math alternative as a view of the memory it lives in, tied to its owner.
bool storedToScript(const qz::MaterialProperty &value, se::Value &out, se::Object *owner) {
    // Visits by reference, since the address of the held alternative is what a view wraps; taking
    // it by value would wrap a temporary that dies when the lambda returns.
    return std::visit(
        [&out, owner](const auto &held) {
            using H = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<H, std::monostate>) {
                out.assignUndefined();
                return true;
            } else if constexpr (kMathValue<H>) {
                if (!wrap<H>(const_cast<H *>(&held), out)) return false;
                if (owner && out.isObject()) se::Object::tieLifetime(out.asObject(), owner);
                return true;
            } else {
                return Conv<H>::to(held, out);
            }
        },
        value);
}

// A stored list with the owner its views are tied to, and its element i to script.
struct StoredList {
    // Both pointers are borrowed: the struct lives on the caller's stack for the length of one
    // writeVector call.
    const qz::MaterialPropertyList *list;
    se::Object *owner;
};
bool storedAt(const void *stored, size_t i, se::Value &out) {
    const auto *of = static_cast<const StoredList *>(stored);
    return storedToScript((*of->list)[i], out, of->owner);
}

void releaseViewsOf(const qz::MaterialProperty &value) {
    std::visit(
        [](const auto &held) {
            using H = std::decay_t<decltype(held)>;
            if constexpr (kMathValue<H>) detachViews(const_cast<H *>(&held));
        },
        value);
}

void releaseViewsOf(const qz::MaterialPropertyVariant &value) {
    if (const auto *one = std::get_if<qz::MaterialProperty>(&value)) {
        releaseViewsOf(*one);
    } else if (const auto *list = std::get_if<qz::MaterialPropertyList>(&value)) {
        for (const qz::MaterialProperty &entry : *list) releaseViewsOf(entry);
    }
}

} // namespace

bool Conv<qz::MaterialProperty>::from(const se::Value &v, qz::MaterialProperty &out) {
    if (v.isNullOrUndefined()) {
        out = std::monostate{};
        return true;
    }
    if (v.isNumber()) {
        const double number = v.asDouble();
        // 2.0 becomes the integer 2 and 2.5 a float; NaN differs from itself, so it also lands in
        // the float branch.
        if (number == std::trunc(number)) {
            out = static_cast<int32_t>(v.asInt32());
        } else {
            out = static_cast<float>(number);
        }
        return true;
    }
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    se::Value probe;
    // An absent property and one set to undefined both count as missing, while null counts as
    // present and then reads as 0: {x: 1, y: null} is the two-vector (1, 0).
    const auto has = [&](const char *name) { return object->readProperty(name, &probe) && !probe.isUndefined(); };
    const auto component = [&](const char *name) {
        se::Value c;
        object->readProperty(name, &c);
        return c.isNumber() ? static_cast<float>(c.asDouble()) : 0.0F;
    };
    // The value shapes by their rule (jsb_material_shapes.h), then the textures by class.
    const auto tested = [&](ShapeProperty p) { return has(kShapePropertyNames[static_cast<size_t>(p)]); };
    switch (propertyShapeOf(tested)) {
        case PropertyShape::Color: {
            se::Value packed;
            object->readProperty("_val", &packed);
            // Goes through 64 bits so that the whole unsigned range converts exactly and negative
            // numbers wrap: 4294967295 stays itself and -1 becomes the same value. A "_val" that
            // is not a number gives 0.
            out = qz::Color(static_cast<uint32_t>(packed.isNumber() ? static_cast<int64_t>(packed.asDouble()) : 0));
            return true;
        }
        case PropertyShape::Vec2: out = qz::Vec2(component("x"), component("y")); return true;
        case PropertyShape::Vec3: out = qz::Vec3(component("x"), component("y"), component("z")); return true;
        case PropertyShape::Vec4: {
            const float x = component("x"), y = component("y"), z = component("z"), w = component("w");
            // Tested only after x, y, z and w were all found, so an object with getEulerAngles but
            // fewer components is still a plain vector.
            if (isQuaternionShape(tested)) {
                out = qz::Quaternion(x, y, z, w);
            } else {
                out = qz::Vec4(x, y, z, w);
            }
            return true;
        }
        case PropertyShape::Mat3: {
            qz::Mat3 m;
            Conv<qz::Mat3>::from(v, m);
            out = m;
            return true;
        }
        case PropertyShape::Mat4: {
            qz::Mat4 m;
            Conv<qz::Mat4>::from(v, m);
            out = m;
            return true;
        }
        case PropertyShape::None: break;
    }
    bool foreign = false;
    qz::TextureBase *asset = se::nativeOf<qz::TextureBase>(object, &foreign);
    const bool named = has("_id");
    // A null asset is accepted when the object carries "_id", giving an empty texture-asset
    // pointer; without "_id" the null falls through to the device texture test.
    if (!foreign && (asset != nullptr || named)) {
        out = qz::IntrusivePtr<qz::TextureBase>(asset);
        return true;
    }
    if (named) return false; // "_id" on an object of another class, a node for one
    qz::gfx::Texture *texture = se::nativeOf<qz::gfx::Texture>(object, &foreign);
    if (foreign) return false;
    // A null pointer here is not a refusal: an object such as {} that wraps nothing yields an
    // empty device texture.
    out = qz::IntrusivePtr<qz::gfx::Texture>(texture);
    return true;
}

bool Conv<qz::MaterialProperty>::to(const qz::MaterialProperty &value, se::Value &out) {
    return variantToScript(value, out);
}

bool Conv<qz::MaterialPropertyVariant>::from(const se::Value &v, qz::MaterialPropertyVariant &out) {
    if (v.isObject() && v.asObject()->isArray()) {
        // Read into a local first, so that a failed list leaves the property as it was.
        qz::MaterialPropertyList list;
        if (!Conv<qz::MaterialPropertyList>::from(v, list)) return false;
        out = std::move(list);
        return true;
    }
    qz::MaterialProperty one;
    if (!Conv<qz::MaterialProperty>::from(v, one)) return false;
    out = std::move(one);
    return true;
}

bool Conv<qz::MaterialPropertyVariant>::to(const qz::MaterialPropertyVariant &value, se::Value &out) {
    if (const auto *one = std::get_if<qz::MaterialProperty>(&value)) return Conv<qz::MaterialProperty>::to(*one, out);
    if (const auto *list = std::get_if<qz::MaterialPropertyList>(&value)) {
        Conv<qz::MaterialPropertyList>::to(*list, out);
        return true;
    }
    out.assignUndefined();
    return true;
}

bool Conv<StoredValue>::to(const qz::MaterialPropertyVariant *value, se::Value &out, se::Object *owner) {
    if (!value) {
        out.assignNull();
        return true;
    }
    return to(*value, out, owner);
}

bool Conv<StoredValue>::to(const qz::MaterialPropertyVariant &value, se::Value &out, se::Object *owner) {
    if (const auto *one = std::get_if<qz::MaterialProperty>(&value)) return storedToScript(*one, out, owner);
    const auto *list = std::get_if<qz::MaterialPropertyList>(&value);
    if (!list) {
        out.assignUndefined();
        return true;
    }
    const StoredList stored{list, owner};
    return writeVector(&stored, list->size(), &storedAt, out);
}

bool Conv<StoredTables>::to(const std::vector<qz::Material::PropertyMap> &tables, se::Value &out, se::Object *owner) {
    se::Object *array = se::Object::newArray(static_cast<uint32_t>(tables.size()));
    if (!array) return false;
    se::Value keep(array, true); // rooted while it is filled
    se::dropReference(array);
    se::Value item;
    bool ok = true;
    for (size_t i = 0; i < tables.size(); ++i) {
        se::Object *table = se::Object::newPlainObject();
        if (!table) return false;
        se::Value tableValue(table);
        se::dropReference(table);
        array->setElementAt(static_cast<uint32_t>(i), tableValue); // held by the rooted array from here
        for (const auto &[name, value] : tables[i]) {
            // Converting before testing ok means that a failed entry makes the final answer false
            // without stopping the entries after it.
            ok = Conv<StoredValue>::to(value, item, owner) && ok;
            table->writeProperty(name, item);
        }
    }
    // Assigned even when an entry failed, so the caller gets the array along with a false answer.
    out.assignObject(array);
    return ok;
}

// A given value takes precedence and the material is then not looked at; a null value means every
// entry of every table, and two nulls do nothing.
void releaseStoredValueViews(const qz::Material *material, const qz::MaterialPropertyVariant *value) {
    if (value) {
        releaseViewsOf(*value);
        return;
    }
    if (!material) return;
    for (const qz::Material::PropertyMap &table : material->getPropsInternal()) {
        for (const auto &[name, entry] : table) releaseViewsOf(entry);
    }
}

// The visitor answers whether the held alternative was a math value, not whether wrapping worked:
// a failed wrap gives undefined and still counts as handled, so only the other alternatives go on
// to variantToScript.
bool Conv<ValueCopy>::to(const qz::MaterialProperty &value, se::Value &out) {
    const bool copied = std::visit(
        [&out](const auto &held) {
            using H = std::decay_t<decltype(held)>;
            if constexpr (kMathValue<H>) {
                if (!wrap<H>(new H(held), out, Hold::RawOwned)) out.assignUndefined();
                return true;
            }
            return false;
        },
        value);
    return copied || variantToScript(value, out);
}

} // namespace jsb::kit
