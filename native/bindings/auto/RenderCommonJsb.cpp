#include "bindings/auto/RenderCommonJsb.h"

#include <cmath>
#include <cstdio>

#include "base/Log.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/jswrapper/v8/HotReads.h"
#include "renderer/pipeline/custom/RenderCommonTypes.h"
#include "scene/Light.h"
#include "scene/ReflectionProbe.h"

namespace qz::render {

namespace {

constexpr const char *kUnitPath = "bindings/auto/RenderCommonJsb";

bool rejected(int line, const char *message) {
    se::reportAtSource(kUnitPath, line, "sevalue_to_native", message);
    return false;
}

// Present: any kind but undefined and null. One look-up; the names are literals.
bool readPresent(se::Object *object, const char *name, se::Value &out) {
    return se::readPresentProperty(object, name, &out);
}

// A counter: the number truncated through a 64-bit integer, its low 32 bits kept (NaN and infinities give 0).
void counterOf(const se::Value &v, uint32_t &field) {
    double d = 0.0;
    if (v.isNumber()) {
        d = v.asDouble();
    } else if (v.isBoolean()) {
        d = v.asBoolean() ? 1.0 : 0.0;
    } else {
        return;
    }
    if (!std::isfinite(d)) {
        field = 0;
        return;
    }
    d = std::trunc(d);
    const double m = std::fmod(d, 4294967296.0);
    field = static_cast<uint32_t>(static_cast<int64_t>(m < 0 ? m + 4294967296.0 : m));
}

void readCounter(se::Object *object, const char *name, uint32_t &field) {
    se::Value v;
    if (readPresent(object, name, v)) counterOf(v, field);
}

// A name: a text as it is, a number in its 17-digit form; another kind empties the field and fails.
bool readName(se::Object *object, const char *name, PmrString &field) {
    se::Value v;
    if (!readPresent(object, name, v)) return true;
    if (v.isString()) {
        field.assign(v.asString().data(), v.asString().size());
        return true;
    }
    if (v.isNumber()) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.17g", v.asDouble());
        field = text;
        return true;
    }
    field.clear();
    return false;
}

// Bytes: a typed array (its view), an ArrayBuffer or an array of numbers (each one's low 8 bits).
bool readBytes(se::Object *object, const char *name, std::vector<uint8_t> &field) {
    se::Value v;
    if (!readPresent(object, name, v)) return true;
    field.clear();
    if (v.isObject()) {
        se::Object *source = v.asObject();
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (source->typedArrayData(&bytes, &length) || source->arrayBufferData(&bytes, &length)) {
            field.assign(bytes, bytes + length);
            return true;
        }
        uint32_t count = 0;
        if (source->isArray() && source->arrayLength(&count) && count <= (1U << 27)) {
            field.resize(count);
            se::Value element;
            for (uint32_t i = 0; i < count; ++i) {
                source->elementAt(i, &element);
                const double d = element.isNumber() ? element.asDouble() : 0.0;
                field[i] = std::isfinite(d) ? static_cast<uint8_t>(static_cast<int64_t>(std::fmod(std::trunc(d), 256.0)))
                                            : 0;
            }
            return true;
        }
    }
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "type error, ArrayBuffer/TypedArray/Array expected!");
    return false;
}

// The counters of the sub-resources a pair covers, and those of its target's first one.
template <typename Pair>
void readSlices(se::Object *object, Pair &pair) {
    readCounter(object, "mipLevels", pair.mipLevels);
    readCounter(object, "numSlices", pair.numSlices);
}
template <typename Pair>
void readTargetSlices(se::Object *object, Pair &pair) {
    readCounter(object, "targetMostDetailedMip", pair.targetMostDetailedMip);
    readCounter(object, "targetFirstSlice", pair.targetFirstSlice);
    readCounter(object, "targetPlaneSlice", pair.targetPlaneSlice);
}
template <typename Pair>
void readTargetFields(se::Object *object, Pair &pair) {
    readSlices(object, pair);
    readTargetSlices(object, pair);
}

// A pair's source: a resource's name, or the bytes an upload writes.
bool readSource(se::Object *object, PmrString &field) { return readName(object, "source", field); }
bool readSource(se::Object *object, std::vector<uint8_t> &field) { return readBytes(object, "source", field); }

// A pair from a plain object: its source and target, then what `fields` reads. A source or target that does not
// convert fails the pair; the other fields are read all the same. Anything but an object is the message `message`.
template <typename Pair, typename Fields>
bool readPair(const se::Value &from, Pair *to, const char *message, Fields fields, int line = __builtin_LINE()) {
    if (!from.isObject()) return rejected(line, message);
    se::Object *object = from.asObject();
    bool ok = readSource(object, to->source);
    ok = readName(object, "target", to->target) && ok;
    fields(object, *to);
    return ok;
}

} // namespace

bool sevalue_to_native(const se::Value &from, CopyPair *to, se::Object * /*ctx*/) {
    return readPair(from, to, " Convert parameter to CopyPair failed !", [](se::Object *object, CopyPair &pair) {
        readSlices(object, pair);
        readCounter(object, "sourceMostDetailedMip", pair.sourceMostDetailedMip);
        readCounter(object, "sourceFirstSlice", pair.sourceFirstSlice);
        readCounter(object, "sourcePlaneSlice", pair.sourcePlaneSlice);
        readTargetSlices(object, pair);
    });
}

bool sevalue_to_native(const se::Value &from, MovePair *to, se::Object * /*ctx*/) {
    return readPair(from, to, " Convert parameter to MovePair failed !", &readTargetFields<MovePair>);
}

bool sevalue_to_native(const se::Value &from, UploadPair *to, se::Object * /*ctx*/) {
    return readPair(from, to, " Convert parameter to UploadPair failed !", &readTargetFields<UploadPair>);
}

bool sevalue_to_native(const se::Value &from, ResolvePair *to, se::Object * /*ctx*/) {
    return readPair(from, to, " Convert parameter to ResolvePair failed !", [](se::Object *object, ResolvePair &pair) {
        readCounter(object, "resolveFlags", pair.resolveFlags);
        readCounter(object, "mode", pair.mode);
        readCounter(object, "mode1", pair.mode1);
    });
}

void lightInfoFromFields(const se::Value (&v)[4], uint32_t present, LightInfo *to) {
    if ((present & 1U) != 0) {
        // The new light is held before the old one is let go.
        to->light = v[0].isObject() ? se::nativeOf<scene::Light>(v[0].asObject()) : nullptr;
    }
    if ((present & 2U) != 0) {
        to->probe = v[1].isObject() ? se::nativeOf<scene::ReflectionProbe>(v[1].asObject()) : nullptr;
    }
    if ((present & 4U) != 0) counterOf(v[2], to->level);
    if ((present & 8U) != 0) {
        if (v[3].isNumber()) {
            to->culledByLight = v[3].asDouble() != 0.0; // NaN is not 0
        } else {
            to->culledByLight = v[3].isBoolean() && v[3].asBoolean();
        }
    }
}

bool sevalue_to_native(const se::Value &from, LightInfo *to, se::Object * /*ctx*/) {
    if (!from.isObject()) return rejected(__LINE__, " Convert parameter to LightInfo failed !");
    // The four fields in one read (a light is often passed as `{}`: four misses).
    se::Value v[4];
    const uint32_t present = se::readPresentProperties(from.asObject(), kLightInfoFields, 4, v);
    lightInfoFromFields(v, present, to);
    return true;
}

} // namespace qz::render
