#pragma once

// Converters between script values and native values, chosen by C++ type. `from` answers false when the value
// cannot be converted (the caller then writes its argument-error lines); numbers and booleans never fail.
// Types whose script form differs from the default take an explicit tag (SizeSlot, RawBytes, AsSize).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Data.h"
#include "base/Log.h"
#include "base/Value.h"
#include "bindings/jswrapper/SeApi.h"

namespace jsb::kit {

// ---- numbers ------------------------------------------------------------------------------------------------

// The script language's integer conversions: NaN and infinities give 0, other values are truncated and wrapped
// modulo 2^32 (a plain cast of an out-of-range double is undefined in C++).
inline uint32_t wrapToUint32(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    if (d >= 0.0 && d < 4294967296.0) return static_cast<uint32_t>(d);
    double m = std::fmod(d, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<uint32_t>(m);
}
inline int32_t wrapToInt32(double d) { return static_cast<int32_t>(wrapToUint32(d)); }
inline uint64_t wrapToUint64(double d) {
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    // Wrap the magnitude, then negate in unsigned arithmetic: adding 2^64 to a small negative double rounds.
    const double m = std::fmod(std::fabs(d), 18446744073709551616.0);
    const uint64_t u = m >= 9223372036854775808.0
                           ? static_cast<uint64_t>(m - 9223372036854775808.0) + (uint64_t{1} << 63)
                           : static_cast<uint64_t>(m);
    return d < 0 ? uint64_t{0} - u : u;
}
inline int64_t valueToInt64(const se::Value &v) {
    if (v.isBigInt()) return v.asInt64();
    return static_cast<int64_t>(wrapToUint64(v.asDouble()));
}

// Undefined and null read as 0; objects and other kinds as their number where one exists, else 0.
inline double valueToDouble(const se::Value &v) {
    switch (v.type()) {
        case se::Value::Type::Number:
        case se::Value::Type::BigInt:
        case se::Value::Type::Boolean:
        case se::Value::Type::String: return v.asDouble();
        default: return 0.0;
    }
}

// ---- conversion contexts and tags ------------------------------------------------------------------------

// Raw memory handed in by script: an ArrayBuffer, a typed array at its byte offset, or a native data holder.
// The length travels with the pointer so that readers never go past the end.
struct RawBytes {
    uint8_t *data{nullptr};
    size_t length{0};
};

// A 32-bit integer slot in script memory (at least four bytes long) that a native call writes.
struct SizeSlot {
    RawBytes bytes;
    uint32_t *get() { return reinterpret_cast<uint32_t *>(bytes.data); }
};

template <typename T>
struct Conv; // primary: undefined, every supported type has a specialisation

// Numbers: read without a failure test.
template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct Conv<T> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, T &out) {
        if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(valueToDouble(v));
        } else if constexpr (sizeof(T) == 8) {
            out = static_cast<T>(valueToInt64(v));
        } else {
            out = static_cast<T>(wrapToUint32(valueToDouble(v)));
        }
        return true;
    }
    static bool to(T value, se::Value &out) {
        if constexpr (sizeof(T) == 8 && std::is_integral_v<T>) {
            out.assignInt64(static_cast<int64_t>(value));
        } else {
            out.assignDouble(static_cast<double>(value));
        }
        return true;
    }
};

template <typename T>
    requires std::is_enum_v<T>
struct Conv<T> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, T &out) {
        out = static_cast<T>(wrapToInt32(valueToDouble(v)));
        return true;
    }
    static bool to(T value, se::Value &out) {
        out.assignDouble(static_cast<double>(static_cast<std::underlying_type_t<T>>(value)));
        return true;
    }
};

template <>
struct Conv<bool> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, bool &out) {
        switch (v.type()) {
            case se::Value::Type::Boolean: out = v.asBoolean(); break;
            case se::Value::Type::Number: out = v.asDouble() != 0.0; break; // NaN compares unequal: true
            case se::Value::Type::Undefined:
            case se::Value::Type::Null: out = false; break;
            case se::Value::Type::String: out = !v.asString().empty(); break;
            default: out = true; break;
        }
        return true;
    }
    static bool to(bool value, se::Value &out) {
        out.assignBoolean(value);
        return true;
    }
};

template <>
struct Conv<std::string> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::string &out) { return se::sevalue_to_native(v, &out); }
    static bool to(const std::string &value, se::Value &out) {
        out.assignString(value);
        return true;
    }
};

// ---- containers ---------------------------------------------------------------------------------------------

template <typename T>
struct ElementName {
    static const char *get() { return typeid(T).name(); }
};

// Arrays: undefined and null give an empty vector; a proxy is read through its target; an element that fails is
// logged and left at its default.
template <typename E>
struct Conv<std::vector<E>> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, std::vector<E> &out) {
        out.clear();
        if (v.isNullOrUndefined()) return true;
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
        if (!array->isArray() || !array->arrayLength(&length)) {
            qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
            ok = false;
        } else {
            out.resize(length);
            se::Value element;
            for (uint32_t i = 0; i < length; ++i) {
                array->elementAt(i, &element);
                if (!elementFrom(element, out[i])) {
                    out[i] = E{};
                    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "vector %s convert error at %d\n",
                                         ElementName<E>::get(), static_cast<int>(i));
                }
            }
        }
        if (target) se::dropReference(target);
        return ok;
    }
    static bool to(const std::vector<E> &value, se::Value &out) {
        se::Object *array = se::Object::newArray(static_cast<uint32_t>(value.size()));
        if (!array) return false;
        se::Value element;
        bool ok = true;
        for (size_t i = 0; i < value.size(); ++i) {
            ok = Conv<E>::to(value[i], element) && ok;
            array->setElementAt(static_cast<uint32_t>(i), element);
        }
        out.assignObject(array);
        se::dropReference(array);
        return ok;
    }

private:
    // A string element takes undefined and null as empty, as a string argument does; other kinds fail.
    static bool elementFrom(const se::Value &v, E &out) { return Conv<E>::from(v, out); }
};

template <>
struct ElementName<std::string> {
    static const char *get() { return "std::string"; }
};
template <>
struct ElementName<qz::Value> {
    static const char *get() { return "qz::Value"; }
};

// Engine values: numbers, booleans, strings, arrays and plain objects; undefined and null give an empty value.
template <>
struct Conv<qz::Value> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::Value &out);
    static bool to(const qz::Value &value, se::Value &out);
};

template <>
struct Conv<qz::ValueMap> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::ValueMap &out);
    static bool to(const qz::ValueMap &value, se::Value &out);
};

// Bytes: a typed array or an ArrayBuffer is copied; out, a new ArrayBuffer with a copy.
template <>
struct Conv<qz::Data> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::Data &out);
    static bool to(const qz::Data &value, se::Value &out);
};

template <>
struct Conv<RawBytes> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, RawBytes &out);
};

template <>
struct Conv<SizeSlot> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, SizeSlot &out) {
        return Conv<RawBytes>::from(v, out.bytes) && out.bytes.data != nullptr && out.bytes.length >= 4;
    }
};

} // namespace jsb::kit
