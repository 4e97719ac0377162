#include "bindings/auto/jsb_material_conversions.h"

#include <type_traits>
#include <variant>

namespace jsb::kit {

namespace {

// One stored value to script: a math alternative as a view of the memory it lives in, tied to its owner.
bool storedToScript(const qz::MaterialProperty &value, se::Value &out, se::Object *owner) {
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
            ok = Conv<StoredValue>::to(value, item, owner) && ok;
            table->writeProperty(name, item);
        }
    }
    out.assignObject(array);
    return ok;
}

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
