// The halves of the kit's per-type conversions and accessors that do not depend on the type, compiled here once:
// a unit's template reaches its type's part through a thunk or a small table.

#include "bindings/kit/jsb_kit_bodies.h"

namespace jsb::kit {

bool fieldThrough(se::CallState &s, const Row &r, Half half, const NativeType &type, const void *invoker,
                  FieldStep step) {
    bool ok = true;
    void *self = nativeThisOf(s, r, half, type, &ok);
    if (!self) return ok;
    if (!step(s, r, invoker, self)) {
        reportArguments(r, half);
        return false;
    }
    return true;
}

bool readVector(const se::Value &v, void *vector, const VectorAccess &access) {
    if (v.isNullOrUndefined()) {
        access.resize(vector, 0);
        return true;
    }
    if (!v.isObject()) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
        return false;
    }
    se::Object *array = v.asObject();
    se::Object *target = nullptr;
    if (array->isProxy()) {
        target = se::Object::proxyTarget(array);
        if (target) array = target;
    }
    bool ok = true;
    uint32_t length = 0;
    if (!readArrayLength(array, &length)) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
        ok = false;
    } else {
        access.resize(vector, length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            array->elementAt(i, &element);
            if (!access.readAt(element, vector, i)) {
                qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "vector %s convert error at %d\n",
                                     access.elementName(), static_cast<int>(i));
                if (access.whole) ok = false;
            }
        }
    }
    if (target) se::dropReference(target);
    return ok;
}

bool writeVector(const void *vector, size_t size, bool (*writeAt)(const void *vector, size_t i, se::Value &out),
                 se::Value &out) {
    se::Object *array = se::Object::newArray(static_cast<uint32_t>(size));
    if (!array) return false;
    // Rooted while it is filled: converting an element allocates, and an allocation may collect.
    se::Value keep(array, true);
    se::dropReference(array);
    se::Value element;
    bool ok = true;
    for (size_t i = 0; i < size; ++i) {
        ok = writeAt(vector, i, element) && ok;
        array->setElementAt(static_cast<uint32_t>(i), element);
    }
    out.assignObject(array);
    return ok;
}

} // namespace jsb::kit
