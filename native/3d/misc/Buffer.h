#pragma once

// Native views into the array buffers that meshes, morph targets and uniform blocks share with the scripts:
// typed arrays of one element type, a variant holding any of them, little-endian byte views, a strided
// per-component walk over vertex data, half-float decoding and a buffer concatenator.
//
// A typed view is checked when it is made: it must lie inside its buffer and start at a multiple of its element
// size, since the script engine refuses (by aborting the process) a script typed array that does not. Element
// access itself is unchecked, as for script typed arrays read natively.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "3d/misc/ArrayBuffer.h"
#include "base/RefCounted.h"
#include "renderer/gfx-device/Formats.h"

namespace se {
class Object;
}

namespace qz {

enum class TypedArrayType : uint8_t { NONE, INT8, INT16, INT32, UINT8, UINT16, UINT32, FLOAT32, FLOAT64 };

template <typename T>
constexpr TypedArrayType typedArrayTypeOf() {
    if constexpr (std::is_same_v<T, int8_t>) return TypedArrayType::INT8;
    if constexpr (std::is_same_v<T, int16_t>) return TypedArrayType::INT16;
    if constexpr (std::is_same_v<T, int32_t>) return TypedArrayType::INT32;
    if constexpr (std::is_same_v<T, uint8_t>) return TypedArrayType::UINT8;
    if constexpr (std::is_same_v<T, uint16_t>) return TypedArrayType::UINT16;
    if constexpr (std::is_same_v<T, uint32_t>) return TypedArrayType::UINT32;
    if constexpr (std::is_same_v<T, float>) return TypedArrayType::FLOAT32;
    if constexpr (std::is_same_v<T, double>) return TypedArrayType::FLOAT64;
    return TypedArrayType::NONE;
}

// True when `byteLength` bytes from `byteOffset` lie inside a buffer of `bufferLength` bytes, the offset is a
// multiple of the element size and the length a whole number of elements. Computed in 64 bits. Every typed view
// is made through this test, the ones the bindings make over script typed arrays included.
bool typedViewFits(uint64_t bufferLength, uint64_t byteOffset, uint64_t byteLength, uint32_t elementSize);

// The script typed array that a view mirrors, rooted for as long as this object lives. Views that copy one
// another share it. The bindings implement it; native code only hands it on.
class ScriptTypedArray {
public:
    virtual ~ScriptTypedArray() = default;
    virtual se::Object *object() const = 0;
};

// Makes the script typed array for a view made natively; installed by the bindings while a script engine runs.
// Without a maker (native tests, no engine) views have no script object.
using ScriptTypedArrayMaker = std::function<std::shared_ptr<ScriptTypedArray>(TypedArrayType type, ArrayBuffer &buffer,
                                                                              uint32_t byteOffset, uint32_t length)>;
void setScriptTypedArrayMaker(ScriptTypedArrayMaker maker);
std::shared_ptr<ScriptTypedArray> makeScriptTypedArray(TypedArrayType type, ArrayBuffer &buffer, uint32_t byteOffset,
                                                       uint32_t length);
// The ERROR line of a view that failed typedViewFits.
void logRefusedTypedView(TypedArrayType type, uint64_t bufferLength, uint64_t byteOffset, uint64_t byteLength);

// A typed view {counted buffer, byte offset, byte length, end position, script typed array}. A view that could
// not be made (outside its buffer or misaligned) is empty and was logged at ERROR.
template <typename T>
class TypedArrayTemp {
public:
    using value_type = T;
    static constexpr uint32_t BYTES_PER_ELEMENT = sizeof(T);
    static constexpr TypedArrayType TYPE = typedArrayTypeOf<T>();

    TypedArrayTemp() = default;
    // `length` zero elements in a new buffer of their own.
    explicit TypedArrayTemp(uint32_t length) {
        const uint64_t bytes = uint64_t{length} * sizeof(T);
        if (bytes > UINT32_MAX) {
            logRefusedTypedView(TYPE, UINT32_MAX, 0, bytes);
            return;
        }
        adopt(new ArrayBuffer(static_cast<uint32_t>(bytes)), 0, static_cast<uint32_t>(bytes), nullptr);
    }
    // The whole buffer.
    explicit TypedArrayTemp(IntrusivePtr<ArrayBuffer> buffer) {
        const uint32_t bytes = buffer ? buffer->byteLength() : 0;
        if (buffer) make(std::move(buffer), 0, bytes);
    }
    // `length` elements from `byteOffset`.
    TypedArrayTemp(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset, uint32_t length) {
        if (buffer) make(std::move(buffer), byteOffset, uint64_t{length} * sizeof(T));
    }

    // Takes over an existing script typed array: the bindings pass its buffer, byte offset and byte length. A
    // view that does not fit is refused (false, logged) and this view becomes empty.
    bool setJSTypedArray(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset, uint32_t byteLength,
                         std::shared_ptr<ScriptTypedArray> script) {
        reset();
        if (!buffer) return true;
        if (!typedViewFits(buffer->byteLength(), byteOffset, byteLength, sizeof(T))) {
            logRefusedTypedView(TYPE, buffer->byteLength(), byteOffset, byteLength);
            return false;
        }
        adopt(std::move(buffer), byteOffset, byteLength, std::move(script));
        return true;
    }

    void reset() {
        _script.reset();
        _buffer = nullptr;
        _byteOffset = _byteLength = _byteEndPos = 0;
    }

    bool empty() const { return !_buffer; }
    ArrayBuffer *buffer() const { return _buffer.get(); }
    const IntrusivePtr<ArrayBuffer> &bufferRef() const { return _buffer; }
    uint32_t byteOffset() const { return _byteOffset; }
    uint32_t byteLength() const { return _byteLength; }
    uint32_t byteEndPos() const { return _byteEndPos; }
    uint32_t length() const { return _byteLength / sizeof(T); }
    T *data() const { return _buffer ? reinterpret_cast<T *>(_buffer->getData() + _byteOffset) : nullptr; }
    T &operator[](uint32_t i) const { return data()[i]; }
    se::Object *getJSTypedArray() const { return _script ? _script->object() : nullptr; }
    const std::shared_ptr<ScriptTypedArray> &scriptTypedArray() const { return _script; }

private:
    void make(IntrusivePtr<ArrayBuffer> buffer, uint64_t byteOffset, uint64_t byteLength) {
        if (!typedViewFits(buffer->byteLength(), byteOffset, byteLength, sizeof(T))) {
            logRefusedTypedView(TYPE, buffer->byteLength(), byteOffset, byteLength);
            return;
        }
        adopt(std::move(buffer), static_cast<uint32_t>(byteOffset), static_cast<uint32_t>(byteLength), nullptr);
    }
    void adopt(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset, uint32_t byteLength,
               std::shared_ptr<ScriptTypedArray> script) {
        _buffer = std::move(buffer);
        _byteOffset = byteOffset;
        _byteLength = byteLength;
        _byteEndPos = byteOffset + byteLength;
        _script = script ? std::move(script) : makeScriptTypedArray(TYPE, *_buffer, byteOffset, byteLength / sizeof(T));
    }

    IntrusivePtr<ArrayBuffer> _buffer;
    uint32_t _byteOffset{0};
    uint32_t _byteLength{0};
    uint32_t _byteEndPos{0};
    std::shared_ptr<ScriptTypedArray> _script;
};

using Int8Array = TypedArrayTemp<int8_t>;
using Int16Array = TypedArrayTemp<int16_t>;
using Int32Array = TypedArrayTemp<int32_t>;
using Uint8Array = TypedArrayTemp<uint8_t>;
using Uint16Array = TypedArrayTemp<uint16_t>;
using Uint32Array = TypedArrayTemp<uint32_t>;
using Float32Array = TypedArrayTemp<float>;
using Float64Array = TypedArrayTemp<double>;

// No value, or one view of any element type, in this order.
using TypedArray = std::variant<std::monostate, Int8Array, Int16Array, Int32Array, Uint8Array, Uint16Array, Uint32Array,
                                Float32Array, Float64Array>;
// No value, or a view of index elements.
using IndexArray = std::variant<std::monostate, Uint8Array, Uint16Array, Uint32Array>;
// No value, or one number of any element type, in the order of TypedArray's views.
using ComponentValue = std::variant<std::monostate, int8_t, int16_t, int32_t, uint8_t, uint16_t, uint32_t, float, double>;

// Number conversions between element types: floats to integers truncate toward zero (through 64 bits, so a
// 32-bit unsigned target keeps the low 32 bits; NaN gives 0 and values beyond 64 bits saturate), integers to
// narrower integers keep their low bits, to wider ones extend by their own signedness.
template <typename To, typename From>
To convertNumber(From value) {
    if constexpr (std::is_floating_point_v<To> || std::is_same_v<To, From>) {
        return static_cast<To>(value);
    } else if constexpr (std::is_floating_point_v<From>) {
        const double v = static_cast<double>(value);
        int64_t wide = 0;
        if (v != v) {
            wide = 0;
        } else if (v >= 9223372036854775807.0) {
            wide = INT64_MAX;
        } else if (v <= -9223372036854775808.0) {
            wide = INT64_MIN;
        } else {
            wide = static_cast<int64_t>(v);
        }
        return static_cast<To>(static_cast<uint64_t>(wide));
    } else {
        return static_cast<To>(value);
    }
}

// `held` called on what a TypedArray, IndexArray or ComponentValue holds; `empty` when it holds no value.
template <typename R, typename Variant, typename Held>
R visitHeld(Variant &&variant, R empty, Held &&held) {
    return std::visit(
        [&](auto &&value) -> R {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
                return empty;
            } else {
                return held(value);
            }
        },
        std::forward<Variant>(variant));
}
// The same for an action: nothing is done when the variant holds no value.
template <typename Variant, typename Held>
void visitHeld(Variant &&variant, Held &&held) {
    std::visit(
        [&](auto &&value) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) held(value);
        },
        std::forward<Variant>(variant));
}

uint32_t typedArrayElementSize(const TypedArray &array);
uint32_t typedArrayLength(const TypedArray &array);

// Element i converted to T; an empty array gives 0.
template <typename T>
T readTypedArrayElement(const TypedArray &array, uint32_t index) {
    return visitHeld(array, T{}, [index](const auto &view) { return convertNumber<T>(view[index]); });
}
// Element i as a 64-bit integer: integer elements as their 32-bit value (signed ones sign-extended to 32 bits and
// then read unsigned), floats truncated toward zero.
int64_t typedArrayElementAsInteger(const TypedArray &array, uint32_t index);
float typedArrayElementAsFloat(const TypedArray &array, uint32_t index);
uint32_t typedArrayElementAsUint(const TypedArray &array, uint32_t index);
float componentValueAsFloat(const ComponentValue &value);
// Stores the value converted to the array's element type; an empty array or value stores nothing.
void writeTypedArrayElement(TypedArray &array, uint32_t index, const ComponentValue &value);
// Copies every element of `source` into `target` from element `offset`: one block when both have the same element
// type, else element by element with conversion. False, copying nothing, when they do not fit the target.
bool copyIntoTypedArray(TypedArray &target, uint32_t offset, const TypedArray &source);

// A new typed array of `length` zero elements whose element type suits the format (by its type and component size).
TypedArray createTypedArrayForFormat(gfx::Format format, uint32_t length);

// IEEE 754 half precision to single precision, exactly: subnormals, infinities and NaNs included.
float halfToFloat(uint16_t half);

// A byte window [byteOffset, byteEndPos) on a counted buffer with little-endian reads and writes at positions
// relative to byteOffset. The accessors do not check bounds: callers keep inside the window.
class DataView {
public:
    DataView() = default;
    explicit DataView(IntrusivePtr<ArrayBuffer> buffer);
    DataView(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset);
    DataView(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset, uint32_t byteLength);

    // The whole of another buffer.
    void assign(IntrusivePtr<ArrayBuffer> buffer);

    int8_t getInt8(uint32_t index) const { return static_cast<int8_t>(load<uint8_t>(index)); }
    uint8_t getUint8(uint32_t index) const { return load<uint8_t>(index); }
    int16_t getInt16(uint32_t index) const { return static_cast<int16_t>(load<uint16_t>(index)); }
    uint16_t getUint16(uint32_t index) const { return load<uint16_t>(index); }
    int32_t getInt32(uint32_t index) const { return static_cast<int32_t>(load<uint32_t>(index)); }
    uint32_t getUint32(uint32_t index) const { return load<uint32_t>(index); }
    float getFloat32(uint32_t index) const { return load<float>(index); }
    void setInt8(uint32_t index, int8_t value) const { store(index, value); }
    void setUint8(uint32_t index, uint8_t value) const { store(index, value); }
    void setInt16(uint32_t index, int16_t value) const { store(index, value); }
    void setUint16(uint32_t index, uint16_t value) const { store(index, value); }
    void setInt32(uint32_t index, int32_t value) const { store(index, value); }
    void setUint32(uint32_t index, uint32_t value) const { store(index, value); }
    void setFloat32(uint32_t index, float value) const { store(index, value); }
    // The accessor of the value's own type.
    template <typename V>
    void set(uint32_t index, V value) const {
        static_assert(std::is_arithmetic_v<V>);
        store(index, value);
    }

    bool empty() const { return !_buffer; }
    ArrayBuffer *buffer() const { return _buffer.get(); }
    uint8_t *data() const { return _data; }
    uint32_t byteOffset() const { return _byteOffset; }
    uint32_t byteEndPos() const { return _byteEndPos; }
    uint32_t byteLength() const { return _byteEndPos - _byteOffset; }

private:
    template <typename V>
    V load(uint32_t index) const {
        V value;
        std::memcpy(&value, _data + _byteOffset + index, sizeof(V));
        return value;
    }
    template <typename V>
    void store(uint32_t index, V value) const {
        std::memcpy(_data + _byteOffset + index, &value, sizeof(V));
    }

    IntrusivePtr<ArrayBuffer> _buffer;
    uint8_t *_data{nullptr};
    uint32_t _byteOffset{0};
    uint32_t _byteEndPos{0};
};

// Reader kinds of the integer accessors, by name ("getInt32" 2 ... "getUint8" 7); 0 for a name without one.
uint32_t readerKind(const char *name);
// Reads with the accessor of `kind` and extends by it: 2 and 3 the 32 bits as read, 4 and 6 sign-extend 16 and 8
// bits, 5 and 7 zero-extend them; any other kind gives 0.
int32_t readInt(const DataView &view, uint32_t kind, uint32_t byteIndex);
// Stores the low bytes of a 32-bit value with the integer writer of the accessor name's width ("setInt16" ...);
// false for a name without a writer.
bool writeInt(const DataView &view, const char *writerName, uint32_t byteIndex, int32_t value);
// The accessor suffix of a format's components: "Uint", "Int" or "Float" by its type, then the bits per component
// ("Uint8" for RGBA8, "Float16" for RG16F).
std::string readerName(const gfx::FormatInfo &info);

// What mapBuffer hands the callback and takes back: no value, an integer component or a float component.
using MapValue = std::variant<std::monostate, int32_t, float>;
using MapCallback = std::function<MapValue(const MapValue &value, uint32_t component, const DataView &source)>;

// Runs `callback` over every component of every element of a strided stream in `source` and writes the results:
// into `output` when given (the result is then an empty view), else into a copy of the source's bytes, which is
// returned. Float formats are read and written as 32-bit floats at each component position; other formats with
// their integer accessor. Elements whose components would reach past the source window (or the output) are left
// out. A format without an accessor is refused with an ERROR line, writing nothing.
DataView mapBuffer(const DataView &source, const MapCallback &callback, gfx::Format format = gfx::Format::R32F,
                   uint32_t offset = 0, std::optional<uint32_t> length = std::nullopt, uint32_t stride = 0,
                   const DataView *output = nullptr);

// Concatenates buffers, with zero padding where a piece must start at an alignment.
class ByteBufferBuilder {
public:
    // Appends the buffer and returns the length before it.
    uint32_t addBuffer(IntrusivePtr<ArrayBuffer> buffer);
    // Pads with zeros to a multiple of `alignment`; 0 does nothing.
    void alignAs(uint32_t alignment);
    uint32_t length() const { return static_cast<uint32_t>(_length); }
    // True while the pieces fit one buffer (32-bit length).
    bool fits() const { return _length <= UINT32_MAX; }
    // A new buffer holding the pieces in order, padding zero; null when they do not fit one buffer.
    IntrusivePtr<ArrayBuffer> getBuffer() const;

private:
    struct Piece {
        IntrusivePtr<ArrayBuffer> buffer; // null for padding
        uint32_t padding{0};
    };
    std::vector<Piece> _pieces;
    uint64_t _length{0};
};

} // namespace qz
