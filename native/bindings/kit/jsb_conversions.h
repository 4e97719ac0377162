#pragma once

// Converters between script values and native values, chosen by C++ type: `Conv<T>::from(value, T&)` answers false
// when the value cannot be converted (the caller then writes its argument-error lines) and `Conv<T>::to(const T&,
// value)` makes the script form. Numbers and booleans never fail. Where a member's script form differs from its
// C++ type's default, the member names a tag instead, and `Conv<Tag>` converts the member's own type:
//   As<T>        read and written as a T (an unsigned field shown signed, a 64-bit size shown as 32 bits)
//   Ignored      a result the script does not see
//   View         a field shown as a view of itself (matrices; records are views by default)
//   Size         a size or count: a whole number from 0 to the target's maximum, anything else refused
//   RawBytes     script memory (ArrayBuffer, typed array at its offset, native data holder) with its length
//   RawCopy<T>   a T copied from the start of script memory, refused when the memory is shorter
//   SizeSlot     a 32-bit slot in script memory that the native call writes
//   TypedView<T> the elements of a script typed array, borrowed for the call
// and by type: std::optional<T> (undefined and null are empty), std::function (script callables), vectors,
// maps, engine values and bytes.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <variant>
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

// The place the converters report from: "jsb: ERROR: File %s: Line: %d, Function: %s\n" then the message.
inline constexpr const char *kConversionsPath = "bindings/kit/jsb_kit.cpp";
[[gnu::cold]] void reportConversion(int line, const char *function, const char *message);

// A member converted by its type's own rule.
struct Default {};

// Read and written as a T: the value goes through T's conversion and is cast to or from the member's type.
template <typename T>
struct As {};

// A size or count from script.
struct Size {};

// A result the script does not see (it gets undefined).
struct Ignored {};

// A field shown to script as a view: the script object of the field's class over the field itself (records other
// than plain ones are views by default; matrices need the tag). Written as the field's type converts.
struct View {};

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

// A T copied from the start of script memory; its conversion fails when the memory is shorter than a T.
template <typename T>
struct RawCopy {
    T value{};
    operator const T &() const { return value; } // NOLINT(google-explicit-constructor): passes as the T
};

// The elements of a script typed array (of any element type, a trailing partial element dropped), valid for the
// call that converted them.
template <typename T>
struct TypedView {
    T *data{nullptr};
    size_t count{0};
};

template <typename T>
struct Conv; // primary: undefined, every supported type has a specialisation

// ---- script forms -------------------------------------------------------------------------------------------

// What a converter takes from script, or gives back to it, in the words of the script API's reference. Every
// converter names its form beside its conversions: `static void script(ScriptForm &)`, or for a tag, which
// converts the member's own type N, `template <typename N> static void script(ScriptForm &)`. Only the
// reference's generator calls them (through the rows' signatures), never a bound call; a converter without one
// shows in the reference as unnamed, and the reference's check names it.
class ScriptForm {
public:
    using Writer = void (*)(ScriptForm &);
    virtual ~ScriptForm() = default;
    // A result (what script is given) rather than an argument (what script passes).
    virtual bool isResult() const = 0;
    virtual void text(const std::string &words) = 0;
    // The same for words given as a literal: made into a string once, here, rather than in every form writer.
    void text(const char *words);
    // An object of the script class registered for `type` (a bound class, or a record's class).
    virtual void boundClass(const std::type_info &type) = 0;
    // A record: `name` (null when it has none of its own), whether it goes to script as a plain object, and the
    // writer of its fields (field() once per field, in declaration order).
    virtual void record(const std::type_info &type, const char *name, bool plain, Writer fields) = 0;
    virtual void field(const char *name, Writer form) = 0;
    // An integer taking the values of the native enumeration `type`.
    virtual void enumeration(const std::type_info &type) = 0;
    // A converter that names no form.
    virtual void unnamed(const std::type_info &converter) = 0;
};

// The form converter C gives a value of native type N. Only the reference's generator calls these: they are
// made small rather than fast.
template <typename C, typename N>
[[gnu::cold]] void scriptFormOf(ScriptForm &f) {
    if constexpr (requires { C::template script<N>(f); }) {
        C::template script<N>(f);
    } else if constexpr (requires { C::script(f); }) {
        C::script(f);
    } else {
        f.unnamed(typeid(std::type_identity<C>)); // C may be incomplete: a type that has no converter
    }
}
template <typename T>
void scriptFormOf(ScriptForm &f) {
    scriptFormOf<Conv<T>, T>(f);
}

// A number as the native type: floats narrowed, integers truncated and wrapped as the script language does.
template <typename T>
[[gnu::always_inline]] inline T fromNumber(double d) {
    if constexpr (std::is_same_v<T, bool>) {
        return d != 0.0; // NaN compares unequal: true
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(d);
    } else if constexpr (sizeof(T) == 8) {
        return static_cast<T>(wrapToUint64(d));
    } else {
        return static_cast<T>(wrapToUint32(d));
    }
}

// Text read as a number: the whole text (spaces around it aside) must be one, as strtod reads it.
inline bool numberText(const std::string &text, double *out) {
    const char *begin = text.c_str();
    char *end = nullptr;
    *out = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    return *end == '\0';
}

// Numbers: any value reads as one, except text that is no number, which fails and leaves the destination.
template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct Conv<T> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, T &out) {
        if (v.isString()) [[unlikely]] {
            double d = 0;
            if (!numberText(v.asString(), &d)) return false;
        }
        if constexpr (sizeof(T) == 8 && std::is_integral_v<T>) {
            out = static_cast<T>(valueToInt64(v));
        } else {
            out = fromNumber<T>(valueToDouble(v));
        }
        return true;
    }
    static void script(ScriptForm &f) {
        if constexpr (sizeof(T) == 8 && std::is_integral_v<T>) {
            f.text(f.isResult() ? "bigint" : "integer (a number or bigint)");
        } else {
            f.text(std::is_integral_v<T> ? "integer" : "number");
        }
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
    static constexpr bool kPlainEnum = true; // the binding kit's fast path reads such arguments itself
    static void script(ScriptForm &f) { f.enumeration(typeid(T)); }
    static bool from(const se::Value &v, T &out) {
        out = static_cast<T>(wrapToInt32(valueToDouble(v)));
        return true;
    }
    // 32-bit enumerations (flag sets included) reach script as signed numbers, as every binding unit shows them.
    static bool to(T value, se::Value &out) {
        using U = std::underlying_type_t<T>;
        if constexpr (sizeof(U) == 4) {
            out.assignDouble(static_cast<double>(static_cast<int32_t>(static_cast<U>(value))));
        } else {
            out.assignDouble(static_cast<double>(static_cast<U>(value)));
        }
        return true;
    }
};

template <>
struct Conv<bool> {
    static constexpr bool fallible = false;
    static void script(ScriptForm &f) { f.text("boolean"); }
    static bool from(const se::Value &v, bool &out) {
        switch (v.type()) {
            case se::Value::Type::Boolean: out = v.asBoolean(); break;
            case se::Value::Type::Number: out = fromNumber<bool>(v.asDouble()); break;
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

// Text results given as C strings (null gives the empty string).
template <>
struct Conv<const char *> {
    static constexpr bool fallible = false;
    static void script(ScriptForm &f) { f.text("string"); }
    static bool to(const char *value, se::Value &out) {
        out.assignString(value ? std::string(value) : std::string());
        return true;
    }
};

template <>
struct Conv<std::string> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text("string"); }
    static bool from(const se::Value &v, std::string &out) { return se::sevalue_to_native(v, &out); }
    static bool to(const std::string &value, se::Value &out) {
        out.assignString(value);
        return true;
    }
};

// ---- containers ---------------------------------------------------------------------------------------------

// The longest script array read element by element. V8 keeps at most about 2^27 elements in one array's backing
// store, so a longer length belongs to an array of holes (one whose length was set): reading it would allocate
// for, and walk, billions of elements it does not hold.
inline constexpr uint32_t kMaxArrayElements = 1U << 27;
inline bool readArrayLength(se::Object *array, uint32_t *length) {
    *length = 0;
    if (!array->isArray() || !array->arrayLength(length)) return false;
    if (*length <= kMaxArrayElements) return true;
    *length = 0;
    return false;
}

template <typename T>
struct ElementName {
    static const char *get() { return typeid(T).name(); }
};

// Element types whose vectors are taken whole or not at all: a list of engine values is saved or handed on as one
// piece, so a list that lost an element would replace good data with less. Other vectors keep the elements that
// converted.
template <typename E>
inline constexpr bool kWholeVector = false;
template <>
inline constexpr bool kWholeVector<qz::Value> = true;

// The element-by-element part of reading and writing vectors, compiled once in the kit for every element type:
// a vector is reached through the thunks its element type makes.
struct VectorAccess {
    void (*resize)(void *vector, uint32_t length);
    bool (*readAt)(const se::Value &v, void *vector, uint32_t i);
    const char *(*elementName)();
    bool whole; // kWholeVector of the element type
};
bool readVector(const se::Value &v, void *vector, const VectorAccess &access);
bool writeVector(const void *vector, size_t size, bool (*writeAt)(const void *vector, size_t i, se::Value &out),
                 se::Value &out);

// Arrays, read into the vector as it stands: undefined and null empty it; an array (a proxy is read through its
// target) sets its length and converts each element over the one at its index, so that a record element keeps
// what the script element leaves out; an element that fails is logged and the reading goes on (a whole vector,
// kWholeVector, then fails). Anything else
// warns and fails with the vector unchanged.
template <typename E>
struct Conv<std::vector<E>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("array of ");
        scriptFormOf<E>(f);
    }
    static bool from(const se::Value &v, std::vector<E> &out) { return readVector(v, &out, kAccess); }
    static bool to(const std::vector<E> &value, se::Value &out) {
        return writeVector(&value, value.size(), &writeAt, out);
    }
    // What the loops reach a vector of E through.
    static void resize(void *vector, uint32_t length) { static_cast<std::vector<E> *>(vector)->resize(length); }
    static bool readAt(const se::Value &v, void *vector, uint32_t i) {
        return Conv<E>::from(v, (*static_cast<std::vector<E> *>(vector))[i]);
    }
    static bool writeAt(const void *vector, size_t i, se::Value &out) {
        return Conv<E>::to((*static_cast<const std::vector<E> *>(vector))[i], out);
    }
    static constexpr VectorAccess kAccess{&resize, &readAt, &ElementName<E>::get, kWholeVector<E>};
};

// Fixed-size arrays (a tetrahedron's four neighbours): to script a new array; from script an array with at least
// as many elements, each converted into its slot. Any other value, or a shorter array, fails and changes nothing.
template <typename E, size_t N>
struct Conv<std::array<E, N>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("array of " + std::to_string(N) + " ");
        scriptFormOf<E>(f);
    }
    static bool from(const se::Value &v, std::array<E, N> &out) {
        uint32_t length = 0;
        if (!v.isObject() || !v.asObject()->isArray() || !v.asObject()->arrayLength(&length) || length < N) {
            return false;
        }
        std::array<E, N> read = out;
        se::Value element;
        for (uint32_t i = 0; i < N; ++i) {
            v.asObject()->elementAt(i, &element);
            if (!Conv<E>::from(element, read[i])) return false;
        }
        out = read;
        return true;
    }
    static bool to(const std::array<E, N> &value, se::Value &out) {
        se::Object *array = se::Object::newArray(static_cast<uint32_t>(N));
        if (!array) return false;
        se::Value keep(array, true); // rooted while it is filled, as vectors are
        se::dropReference(array);
        se::Value element;
        bool ok = true;
        for (size_t i = 0; i < N; ++i) {
            ok = Conv<E>::to(value[i], element) && ok;
            array->setElementAt(static_cast<uint32_t>(i), element);
        }
        out.assignObject(array);
        return ok;
    }
};

// Byte vectors: from a typed array (its view), an ArrayBuffer or an array of numbers (each element's low 8 bits);
// undefined and null give an empty vector, anything else fails with its line. Out, a new Uint8Array over a copy.
template <>
struct Conv<std::vector<unsigned char>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text(f.isResult() ? "Uint8Array" : "typed array, ArrayBuffer or array of byte values");
    }
    static bool from(const se::Value &v, std::vector<unsigned char> &out);
    static bool to(const std::vector<unsigned char> &value, se::Value &out);
};

// A list of plain values from a typed array, its bytes read as consecutive elements (a trailing partial one
// dropped); from any other value as the list's own conversion reads it.
template <typename E>
bool listFromBytes(const se::Value &v, std::vector<E> &out) {
    uint8_t *bytes = nullptr;
    size_t length = 0;
    if (v.isObject() && v.asObject()->typedArrayData(&bytes, &length)) {
        out.resize(length / sizeof(E));
        if (!out.empty()) std::memcpy(out.data(), bytes, out.size() * sizeof(E));
        return true;
    }
    return Conv<std::vector<E>>::from(v, out);
}

// A list of 32-bit values that also takes a typed array, its bytes read as consecutive values (listFromBytes).
struct Words {};
template <>
struct Conv<Words> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f);
    static bool from(const se::Value &v, std::vector<uint32_t> &out);
    static bool to(const std::vector<uint32_t> &value, se::Value &out);
};

// JSON text to script: the value it parses to as an object, or null for text that does not parse; never fails.
struct JsonText {};
template <>
struct Conv<JsonText> {
    static constexpr bool fallible = false;
    static void script(ScriptForm &f) { f.text("object parsed from JSON text, or null"); }
    static bool to(const std::string &text, se::Value &out) {
        se::Object *parsed = se::Object::parseJson(text);
        if (parsed) {
            out.assignObject(parsed);
            se::dropReference(parsed);
        } else {
            out.assignNull();
        }
        return true;
    }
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
    static void script(ScriptForm &f) { f.text("number, boolean, string, array or plain object of these"); }
    static bool from(const se::Value &v, qz::Value &out);
    static bool to(const qz::Value &value, se::Value &out);
};

template <>
struct Conv<qz::ValueMap> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text("plain object of numbers, booleans, strings, arrays and objects"); }
    static bool from(const se::Value &v, qz::ValueMap &out);
    static bool to(const qz::ValueMap &value, se::Value &out);
};

// Bytes: a typed array or an ArrayBuffer is copied; out, a new ArrayBuffer with a copy.
template <>
struct Conv<qz::Data> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text(f.isResult() ? "ArrayBuffer" : "typed array or ArrayBuffer"); }
    static bool from(const se::Value &v, qz::Data &out);
    static bool to(const qz::Data &value, se::Value &out);
};

template <>
struct Conv<RawBytes> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text("ArrayBuffer, typed array or native data holder"); }
    static bool from(const se::Value &v, RawBytes &out);
};

template <>
struct Conv<SizeSlot> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text("typed array of at least 4 bytes, into which the call writes a count"); }
    static bool from(const se::Value &v, SizeSlot &out) {
        return Conv<RawBytes>::from(v, out.bytes) && out.bytes.data != nullptr && out.bytes.length >= 4;
    }
};


// ---- tags ---------------------------------------------------------------------------------------------------

template <typename T>
struct Conv<As<T>> {
    static constexpr bool fallible = Conv<T>::fallible;
    static void script(ScriptForm &f) { scriptFormOf<T>(f); }
    template <typename N>
    static bool from(const se::Value &v, N &out) {
        T value{};
        if (!Conv<T>::from(v, value)) return false;
        out = static_cast<N>(value);
        return true;
    }
    template <typename N>
    static bool to(const N &value, se::Value &out) {
        return Conv<T>::to(static_cast<T>(value), out);
    }
};

// What the converter of a tag declares when its reading may fail and its script form is that of the native type it
// converts.
struct NativeTypeForm {
    static constexpr bool fallible = true;
    template <typename N>
    static void script(ScriptForm &f) {
        scriptFormOf<N>(f);
    }
};

template <>
struct Conv<View> : NativeTypeForm {
    template <typename N>
    static bool from(const se::Value &v, N &out) {
        return Conv<N>::from(v, out);
    }
};

template <>
struct Conv<Ignored> {
    static void script(ScriptForm &f) { f.text("undefined"); }
    template <typename N>
    static bool to(const N &, se::Value &out) {
        out.assignUndefined();
        return true;
    }
};

// Sizes and counts: se::readSize's rule, up to the largest value of the member's type.
template <>
struct Conv<Size> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text(f.isResult() ? "integer" : "whole number from 0 (a size or count)"); }
    template <typename N>
        requires(std::is_integral_v<N> && std::is_unsigned_v<N>)
    static bool from(const se::Value &v, N &out) {
        uint64_t size = 0;
        if (!se::readSize(v, std::numeric_limits<N>::max(), &size)) return false;
        out = static_cast<N>(size);
        return true;
    }
    template <typename N>
        requires(std::is_integral_v<N> && std::is_unsigned_v<N>)
    static bool to(N value, se::Value &out) {
        out.assignDouble(static_cast<double>(value));
        return true;
    }
};

template <typename T>
struct Conv<RawCopy<T>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text("ArrayBuffer or typed array of at least " + std::to_string(sizeof(T)) + " bytes");
    }
    static bool from(const se::Value &v, RawCopy<T> &out) {
        RawBytes bytes;
        if (!Conv<RawBytes>::from(v, bytes) || bytes.data == nullptr || bytes.length < sizeof(T)) return false;
        std::memcpy(static_cast<void *>(&out.value), bytes.data, sizeof(T));
        return true;
    }
};

template <typename T>
struct Conv<TypedView<T>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text("typed array"); }
    static bool from(const se::Value &v, TypedView<T> &out) {
        out = {};
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (!v.isObject() || !v.asObject()->typedArrayData(&bytes, &length)) return false;
        out.data = reinterpret_cast<T *>(bytes);
        out.count = length / sizeof(T);
        return true;
    }
};

// Optional members and parameters: undefined and null are the empty optional; anything else converts by the
// contained type's rule. An empty optional goes to script as undefined.
template <typename T>
struct Conv<std::optional<T>> {
    static constexpr bool fallible = Conv<T>::fallible;
    static void script(ScriptForm &f) {
        scriptFormOf<T>(f);
        f.text(f.isResult() ? " or undefined" : ", undefined or null (none)");
    }
    static bool from(const se::Value &v, std::optional<T> &out) {
        if (v.isNullOrUndefined()) {
            out.reset();
            return true;
        }
        if (!out) out.emplace();
        return Conv<T>::from(v, *out);
    }
    static bool to(const std::optional<T> &value, se::Value &out) {
        if (!value) {
            out.assignUndefined();
            return true;
        }
        return Conv<T>::to(*value, out);
    }
};

// Maps keyed by integers or strings go to script as plain objects, integer keys written in decimal. The object
// is held rooted while it is filled: wrapping a value may run script that collects.
// From script (text keys): each own property of an object adds the entry of its name or converts over the one
// there, read without the interned-name cache; entries the object does not name stay, and an entry whose value
// does not convert keeps what the conversion left. Anything but an object fails and changes nothing.
template <typename K, typename V, typename H, typename E, typename A>
    requires(std::is_integral_v<K> || std::is_same_v<K, std::string>)
struct Conv<std::unordered_map<K, V, H, E, A>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text(std::is_integral_v<K> ? "object by integer key of " : "object by name of ");
        scriptFormOf<V>(f);
    }
    static bool from(const se::Value &v, std::unordered_map<K, V, H, E, A> &out)
        requires std::is_same_v<K, std::string>
    {
        if (!v.isObject()) return false;
        se::Object *object = v.asObject();
        std::vector<std::string> keys;
        object->ownPropertyNames(&keys);
        se::Value item;
        for (const std::string &key : keys) {
            if (!object->readPropertyByText(key, &item)) continue;
            Conv<V>::from(item, out[key]);
        }
        return true;
    }
    static bool to(const std::unordered_map<K, V, H, E, A> &value, se::Value &out) {
        se::Object *object = se::Object::newPlainObject();
        if (!object) return false;
        se::Value keep(object, true);
        se::dropReference(object);
        se::Value item;
        for (const auto &[key, entry] : value) {
            if (!Conv<V>::to(entry, item)) item.assignNull();
            if constexpr (std::is_integral_v<K>) {
                object->writeProperty(std::to_string(key).c_str(), item);
            } else {
                object->writeProperty(key.c_str(), item);
            }
        }
        out.assignObject(object);
        return true;
    }
};

// ---- script callables ---------------------------------------------------------------------------------------

// The script engine runs native calls into script with their exceptions reported and contained.
using se::callReportingExceptions;

// What a native callable made from a script function holds: the function, kept alive as long as the callable
// (rooted, or by the this-object when the callable lives in that object's native object: a root would keep an
// object whose function closes over it alive for ever), and the this-object it was given with (the object the
// member was called on). The this-object is watched through a weak handle, never kept: the callable usually
// belongs to the very native object that script object wraps, and a reference would keep both alive for ever.
// Once the script object is collected the call goes without receiver instead of to a dead one.
class ScriptCallable {
public:
    // How the function is kept (the this-object is only watched, whatever the mode).
    enum class Keep : uint8_t {
        Rooted,   // the function rooted
        WithSelf, // the function alive as long as the this-object, in whose native object the callable lives (a
                  // root would keep an object whose function closes over it alive for ever)
    };
    ScriptCallable(se::Object *function, se::Object *self, Keep keep = Keep::Rooted);
    ~ScriptCallable();
    ScriptCallable(const ScriptCallable &) = delete;
    ScriptCallable &operator=(const ScriptCallable &) = delete;
    // Calls the function on the main thread; false when an argument did not convert or the call failed (the
    // script engine has reported it, a throw included: it does not reach the script running), with the result
    // left undefined.
    bool call(const se::ValueArray &args, se::Value *result) const;
    const se::Value &function() const { return _function; }
    // The this-object while its script object lives, else null.
    se::Object *receiver() const;

private:
    se::Value _function;
    se::Object *_self{nullptr};
    se::WeakObjectRef _selfWatch;
    bool _selfReferenced{false}; // a receiver without class, whose wrapper its holders own
};

// The native side of a script function: what a std::function made from it holds.
template <typename R, typename... A>
struct ScriptFunction {
    std::shared_ptr<ScriptCallable> callable;
    R operator()(A... args) const {
        se::ScopedHandleScope scope;
        se::ValueArray values(sizeof...(A));
        size_t i = 0;
        bool converted = true;
        ((converted = Conv<std::remove_cvref_t<A>>::to(args, values[i++]) && converted), ...);
        se::Value result;
        if (converted) callable->call(values, &result);
        if constexpr (!std::is_void_v<R>) {
            R value{};
            Conv<R>::from(result, value);
            return value;
        }
    }
};

// A script function as a std::function: undefined and null clear it, a callable object becomes a native callable,
// anything else fails. Calling it converts each argument to script, calls the function with the member's
// this-object and converts the result: numbers truncate to the result type (undefined gives 0), booleans follow
// the boolean rule. To script, a callable made from a script function gives that function back; an empty one, or
// one native code made, gives undefined.
template <typename R, typename... A>
struct Conv<std::function<R(A...)>> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) {
        f.text(f.isResult() ? "function or undefined" : "function, undefined or null");
    }
    static bool from(const se::Value &v, std::function<R(A...)> &out, se::Object *owner = nullptr) {
        if (v.isNullOrUndefined()) {
            out = nullptr;
            return true;
        }
        if (!v.isObject() || !v.asObject()->isCallable()) return false;
        out = ScriptFunction<R, A...>{std::make_shared<ScriptCallable>(v.asObject(), owner)};
        return true;
    }
    static bool to(const std::function<R(A...)> &value, se::Value &out) {
        if (const auto *f = value.template target<ScriptFunction<R, A...>>()) {
            out = f->callable->function();
        } else {
            out.assignUndefined();
        }
        return true;
    }
};

// A callback slot of the this-object's native object that script only assigns: a script function (rooted, with
// the this-object as its receiver) sets it, undefined and null clear it, anything else fails; reading it writes
// that a native callable has no script form, and fails.
struct CallbackSlot {};
template <>
struct Conv<CallbackSlot> {
    static constexpr bool fallible = true;
    static void script(ScriptForm &f) { f.text(f.isResult() ? "(cannot be read)" : "function, undefined or null"); }
    template <typename R, typename... A>
    static bool from(const se::Value &v, std::function<R(A...)> &out, se::Object *owner = nullptr) {
        return Conv<std::function<R(A...)>>::from(v, out, owner);
    }
    template <typename F>
    static bool to(const F &, se::Value &out) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "Can not convert a native callable to a script object\n");
        out.assignUndefined();
        return false;
    }
};

// A callback taken from any value: a script function sets it, anything else clears it; never fails. The function
// is kept alive by the this-object's script object, not rooted: the callback lives in that object's native object.
struct CallableOrNone {};
template <>
struct Conv<CallableOrNone> {
    static constexpr bool fallible = false;
    static void script(ScriptForm &f) { f.text("function (anything else clears it)"); }
    template <typename R, typename... A>
    static bool from(const se::Value &v, std::function<R(A...)> &out, se::Object *owner = nullptr) {
        if (v.isObject() && v.asObject()->isCallable() && owner) {
            out = ScriptFunction<R, A...>{
                std::make_shared<ScriptCallable>(v.asObject(), owner, ScriptCallable::Keep::WithSelf)};
        } else {
            out = nullptr;
        }
        return true;
    }
};
// A variant of values script knows to script: empty (std::monostate) is undefined, any other alternative its
// own conversion.
template <typename... A>
bool variantToScript(const std::variant<std::monostate, A...> &value, se::Value &out) {
    return std::visit(
        [&out](const auto &held) {
            using H = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<H, std::monostate>) {
                out.assignUndefined();
                return true;
            } else {
                return Conv<H>::to(held, out);
            }
        },
        value);
}

} // namespace jsb::kit
