#include "bindings/kit/jsb_math_conversions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace jsb::kit {

bool matrixFrom(const se::Value &v, float *elements, size_t count, const char *name, const float *identity) {
    if (!v.isObject()) {
        reportRejection(name);
        return false;
    }
    se::Object *object = v.asObject();
    uint8_t *bytes = nullptr;
    size_t length = 0;
    if (object->typedArrayData(&bytes, &length)) {
        // A view of a detached buffer has no bytes at all (null, 0): nothing to copy.
        if (length > 0) std::memcpy(elements, bytes, std::min(length, count * sizeof(float)));
        return true;
    }
    char key[4] = "m00";
    se::Value element;
    for (size_t k = 0; k < count; ++k) {
        key[1] = static_cast<char>('0' + k / 10);
        key[2] = static_cast<char>('0' + k % 10);
        if (!object->readProperty(key, &element)) {
            std::memcpy(elements, identity, count * sizeof(float));
            return false;
        }
        if (!element.isNumber()) {
            char text[64];
            snprintf(text, sizeof(text), "%u, not supported type in matrix", static_cast<unsigned>(k));
            se::reportTagged(kConversionsPath, __LINE__, text);
            std::memcpy(elements, identity, count * sizeof(float));
            return false;
        }
        elements[k] = static_cast<float>(element.asDouble());
    }
    return true;
}

} // namespace jsb::kit
