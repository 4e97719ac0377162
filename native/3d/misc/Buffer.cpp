/*
 * Implements the run-time side of typed views and byte views over shared array buffers. Operations
 * on a TypedArray dispatch on the element type the variant holds and pass values through
 * convertNumber(), so an empty variant yields zero or does nothing. mapBuffer() builds on
 * DataView: it picks integer accessors by name from the format, limits the walk to elements inside
 * both windows, then reads, calls back and writes one component at a time. ByteBufferBuilder
 * collects pieces first and copies their bytes when getBuffer() is called.
 */
#include "3d/misc/Buffer.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"

namespace qz {

namespace {

ScriptTypedArrayMaker &scriptTypedArrayMaker() {
    static ScriptTypedArrayMaker maker;
    return maker;
}

const char *typeName(TypedArrayType type) {
    // Indexed by the enum's value, so the order must follow TypedArrayType, with NONE first.
    static const char *const names[] = {"TypedArray",  "Int8Array",   "Int16Array",   "Int32Array",  "Uint8Array",
                                        "Uint16Array", "Uint32Array", "Float32Array", "Float64Array"};
    return names[static_cast<uint32_t>(type)];
}

bool isFloatType(gfx::FormatType type) { return type == gfx::FormatType::UFLOAT || type == gfx::FormatType::FLOAT; }

// Bytes per component, for example 4 / 4 = 1 for RGBA8. A format with no components gives 0, which
// matches no element size and no accessor.
uint32_t componentSize(const gfx::FormatInfo &info) { return info.count == 0 ? 0 : info.size / info.count; }

// A view of `length` elements of 1, 2 or 4 bytes by `size`; no value for another size.
template <typename Array8, typename Array16, typename Array32>
TypedArray ofElementSize(uint32_t size, uint32_t length) {
    if (size == 1) return Array8(length);
    if (size == 2) return Array16(length);
    if (size == 4) return Array32(length);
    return {};
}

} // namespace

bool typedViewFits(uint64_t bufferLength, uint64_t byteOffset, uint64_t byteLength, uint32_t elementSize) {
    if (elementSize == 0 || byteOffset % elementSize != 0 || byteLength % elementSize != 0) return false;
    // Comparing with the space left, after checking the offset, avoids a sum that could overflow.
    // In a 16-byte buffer, 4 bytes at offset 12 fit with 4-byte elements; offset 14 was already
    // refused because 14 % 4 is 2.
    return byteOffset <= bufferLength && byteLength <= bufferLength - byteOffset;
}

void setScriptTypedArrayMaker(ScriptTypedArrayMaker maker) { scriptTypedArrayMaker() = std::move(maker); }

std::shared_ptr<ScriptTypedArray> makeScriptTypedArray(TypedArrayType type, ArrayBuffer &buffer, uint32_t byteOffset,
                                                       uint32_t length) {
    const auto &maker = scriptTypedArrayMaker();
    return maker ? maker(type, buffer, byteOffset, length) : nullptr;
}

void logRefusedTypedView(TypedArrayType type, uint64_t bufferLength, uint64_t byteOffset, uint64_t byteLength) {
    QZ_LOGE("%s of %llu bytes at byte %llu does not fit a buffer of %llu bytes or is not aligned to its elements",
            typeName(type), static_cast<unsigned long long>(byteLength), static_cast<unsigned long long>(byteOffset),
            static_cast<unsigned long long>(bufferLength));
}

uint32_t typedArrayElementSize(const TypedArray &array) {
    return visitHeld(array, 0U, [](const auto &view) -> uint32_t {
        return std::decay_t<decltype(view)>::BYTES_PER_ELEMENT;
    });
}

uint32_t typedArrayLength(const TypedArray &array) {
    return visitHeld(array, 0U, [](const auto &view) -> uint32_t { return view.length(); });
}

int64_t typedArrayElementAsInteger(const TypedArray &array, uint32_t index) {
    return visitHeld(array, int64_t{0}, [index](const auto &view) -> int64_t {
        if constexpr (std::is_floating_point_v<typename std::decay_t<decltype(view)>::value_type>) {
            // Going through uint64_t keeps the sign of the truncated value once it is cast back:
            // -1.5 gives -1.
            return static_cast<int64_t>(convertNumber<uint64_t>(view[index]));
        } else {
            // An int8_t of -1 becomes 4294967295 here, not -1, unlike the same value held as a
            // float.
            return static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(view[index])));
        }
    });
}

float typedArrayElementAsFloat(const TypedArray &array, uint32_t index) {
    return readTypedArrayElement<float>(array, index);
}

uint32_t typedArrayElementAsUint(const TypedArray &array, uint32_t index) {
    return readTypedArrayElement<uint32_t>(array, index);
}

float componentValueAsFloat(const ComponentValue &value) {
    return visitHeld(value, 0.0F, [](auto v) { return static_cast<float>(v); });
}

// Dispatches twice, on the array's type and on the value's. Storing an integer 300 in a Uint8Array
// leaves 44, its low 8 bits. The index is not checked.
void writeTypedArrayElement(TypedArray &array, uint32_t index, const ComponentValue &value) {
    visitHeld(array, [index, &value](auto &view) {
        using Element = typename std::decay_t<decltype(view)>::value_type;
        visitHeld(value, [&view, index](auto v) { view[index] = convertNumber<Element>(v); });
    });
}

bool copyIntoTypedArray(TypedArray &target, uint32_t offset, const TypedArray &source) {
    const uint32_t n = typedArrayLength(source);
    // The sum is taken in 64 bits so that a huge offset cannot wrap round and pass. An empty
    // source counts as copied whatever the offset.
    if (uint64_t{offset} + n > typedArrayLength(target)) return n == 0;
    if (target.index() == source.index()) {
        const uint32_t size = typedArrayElementSize(source);
        visitHeld(target, [&](auto &to) {
            const auto &from = std::get<std::decay_t<decltype(to)>>(source);
            // The two views may lie over the same buffer and overlap, which memmove allows and
            // memcpy does not.
            if (n > 0) std::memmove(to.data() + offset, from.data(), static_cast<size_t>(n) * size);
        });
        return true;
    }
    visitHeld(target, [&](auto &to) {
        using Element = typename std::decay_t<decltype(to)>::value_type;
        for (uint32_t i = 0; i < n; ++i) to[offset + i] = readTypedArrayElement<Element>(source, i);
    });
    return true;
}

// `length` counts components, not whole pixels or vertices: four RGBA8 texels need 16.
TypedArray createTypedArrayForFormat(gfx::Format format, uint32_t length) {
    const gfx::FormatInfo &info = gfx::getFormatInfo(format);
    const uint32_t size = componentSize(info);
    TypedArray made;
    switch (info.type) {
    case gfx::FormatType::UNORM:
    case gfx::FormatType::UINT:
        made = ofElementSize<Uint8Array, Uint16Array, Uint32Array>(size, length);
        break;
    case gfx::FormatType::SNORM:
    case gfx::FormatType::INT:
        made = ofElementSize<Int8Array, Int16Array, Int32Array>(size, length);
        break;
    case gfx::FormatType::FLOAT:
        // Half floats are kept as their raw 16 bits.
        if (size == 2) made = Uint16Array(length);
        break;
    default:
        break;
    }
    // Catches 32-bit floats, UFLOAT formats and component sizes without a matching integer array.
    // An array refused for its size still holds its own view type, so it is returned empty and not
    // replaced by floats.
    if (std::holds_alternative<std::monostate>(made)) made = Float32Array(length);
    return made;
}

float halfToFloat(uint16_t half) {
    // Moves the sign from bit 15 to bit 31; the remaining 15 bits are handled apart and select the
    // case by size.
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000U) << 16;
    const uint32_t magnitude = half & 0x7FFFU;
    uint32_t bits = 0;
    // In the normal case, adding 0x1C000 raises the exponent by 112, which is 127 - 15. For 1.0,
    // 0x3C00 becomes 0x1FC00, and shifting by 13 gives 0x3F800000.
    if (magnitude >= 0x7C00U) {
        // Infinities and NaNs: all exponent bits set, the mantissa (a NaN's payload) widened.
        bits = sign | 0x7F800000U | ((magnitude & 0x3FFU) << 13);
    } else if (magnitude >= 0x400U) {
        // Normal halves: the exponent rebiased from 15 to 127.
        bits = sign | ((magnitude + 0x1C000U) << 13);
    } else {
        // Zero and subnormals: m x 2^-24, exact in single precision.
        const float value = std::ldexp(static_cast<float>(magnitude), -24);
        std::memcpy(&bits, &value, sizeof bits);
        // Setting the sign on the bits rather than the number preserves negative zero.
        bits |= sign;
    }
    float result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

DataView::DataView(IntrusivePtr<ArrayBuffer> buffer) { assign(std::move(buffer)); }

// An offset past the end is pulled back to it, leaving a window of 0 bytes.
DataView::DataView(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset) : DataView(std::move(buffer)) {
    _byteOffset = std::min(byteOffset, _byteEndPos);
}

DataView::DataView(IntrusivePtr<ArrayBuffer> buffer, uint32_t byteOffset, uint32_t byteLength)
: DataView(std::move(buffer)) {
    // A window reaching past the buffer is cut to it.
    _byteOffset = std::min(byteOffset, _byteEndPos);
    // Added in 64 bits so that a large length cannot wrap. On a 100-byte buffer, offset 90 with
    // length 20 ends at 100, leaving 10 bytes.
    _byteEndPos = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{_byteOffset} + byteLength, _byteEndPos));
}

void DataView::assign(IntrusivePtr<ArrayBuffer> buffer) {
    _buffer = std::move(buffer);
    // The pointer is cached, so the view must be assigned again if its buffer takes on other
    // storage.
    _data = _buffer ? _buffer->getData() : nullptr;
    _byteOffset = 0;
    _byteEndPos = _buffer ? _buffer->byteLength() : 0;
}

uint32_t readerKind(const char *name) {
    static const char *const names[] = {"getInt32", "getUint32", "getInt16", "getUint16", "getInt8", "getUint8"};
    for (uint32_t i = 0; i < 6; ++i) {
        // Kinds start at 2, leaving 0 free for unknown names. The order of the names is tied to
        // the cases in readInt(): "getInt16" at position 2 gives kind 4.
        if (std::strcmp(name, names[i]) == 0) return i + 2;
    }
    return 0;
}

int32_t readInt(const DataView &view, uint32_t kind, uint32_t byteIndex) {
    switch (kind) {
    case 2:
    // Unsigned 32-bit values share the signed read, so 0xFFFFFFFF arrives as -1 with its bits
    // intact.
    case 3: return view.getInt32(byteIndex);
    case 4: return view.getInt16(byteIndex);
    case 5: return view.getUint16(byteIndex);
    case 6: return view.getInt8(byteIndex);
    case 7: return view.getUint8(byteIndex);
    default: return 0;
    }
}

namespace {
// Width in bytes of the integer writer of that name; 0 when there is none.
uint32_t writerWidth(const char *name) {
    static const struct {
        const char *name;
        uint32_t width;
    } writers[] = {{"setInt8", 1},  {"setUint8", 1},  {"setInt16", 2},
                   {"setUint16", 2}, {"setInt32", 4}, {"setUint32", 4}};
    for (const auto &w : writers) {
        if (std::strcmp(name, w.name) == 0) return w.width;
    }
    return 0;
}
} // namespace

// Signedness does not matter when storing, since the low bytes are the same either way: -1 written
// through "setInt8" or "setUint8" stores 0xFF.
bool writeInt(const DataView &view, const char *writerName, uint32_t byteIndex, int32_t value) {
    switch (writerWidth(writerName)) {
    case 1: view.setUint8(byteIndex, static_cast<uint8_t>(value)); return true;
    case 2: view.setUint16(byteIndex, static_cast<uint16_t>(value)); return true;
    case 4: view.setInt32(byteIndex, value); return true;
    default: return false;
    }
}

std::string readerName(const gfx::FormatInfo &info) {
    const char *prefix = "Uint";
    switch (info.type) {
    case gfx::FormatType::SNORM:
    case gfx::FormatType::INT: prefix = "Int"; break;
    case gfx::FormatType::UFLOAT:
    case gfx::FormatType::FLOAT: prefix = "Float"; break;
    default: break;
    }
    // A component size of 0 produces a suffix such as "Uint0", for which readerKind() finds no
    // reader, so mapBuffer() refuses the format.
    return prefix + std::to_string(componentSize(info) * 8);
}

DataView mapBuffer(const DataView &source, const MapCallback &callback, gfx::Format format, uint32_t offset,
                   std::optional<uint32_t> length, uint32_t stride, const DataView *output) {
    const gfx::FormatInfo &info = gfx::getFormatInfo(format);
    const uint32_t window = source.byteLength();
    // Without a length the walk covers the rest of the window; an offset at or past its end leaves
    // nothing.
    const uint32_t span = length ? *length : (offset < window ? window - offset : 0);
    if (stride == 0) stride = info.size;

    DataView result;
    const DataView *target = output;
    if (target == nullptr) {
        // The copy holds just the source's window and starts at 0, so the same relative position
        // addresses the same component in both views.
        IntrusivePtr<ArrayBuffer> copy = new ArrayBuffer(source.data() ? source.data() + source.byteOffset() : nullptr, window);
        result.assign(copy);
        target = &result;
    }

    const bool isFloat = isFloatType(info.type);
    const uint32_t size = componentSize(info);
    const std::string name = isFloat ? std::string() : readerName(info);
    const uint32_t kind = isFloat ? 0 : readerKind(("get" + name).c_str());
    const std::string writer = "set" + name;
    // Must precede the arithmetic below, which divides by the stride and subtracts 1 from the
    // component count. On refusal the result is the unchanged copy, or an empty view when an
    // output was given.
    if (stride == 0 || info.count == 0 || (!isFloat && (kind == 0 || writerWidth(writer.c_str()) == 0))) {
        QZ_LOGE("mapBuffer, no accessor for format %s", info.name);
        return result;
    }

    // Only elements whose every component access lies inside both windows.
    const uint32_t width = isFloat ? 4 : size;
    const uint64_t reach = uint64_t{info.count - 1} * size + width; // bytes an element touches from its start
    const uint64_t room = std::min<uint64_t>(window, target->byteLength());
    uint64_t count = span / stride;
    if (uint64_t{offset} + reach > room) {
        count = 0;
    } else {
        // Takes the smaller of the requested elements and those that fit. For RGB32F at offset 4
        // with length 64, stride 16 and 40 bytes of room, 64 / 16 asks for 4, but reach is 12 and
        // (40 - 4 - 12) / 16 + 1 allows 2. They start at 4 and 20; a third at 36 would run to 48.
        count = std::min<uint64_t>(count, (room - offset - reach) / stride + 1);
    }

    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t j = 0; j < info.count; ++j) {
            // Cannot wrap, because the count keeps every accessed byte below `room`, itself a
            // 32-bit size.
            const uint32_t p = offset + i * stride + j * size;
            if (isFloat) {
                // The value is read from the source even when an output is given, so writes show
                // up in later reads only if the two share memory.
                const MapValue r = callback(MapValue(source.getFloat32(p)), j, source);
                if (const float *f = std::get_if<float>(&r)) {
                    target->setFloat32(p, *f);
                } else {
                    // The component is skipped, so the target keeps the bytes it had, and the walk
                    // goes on.
                    QZ_LOGE("mapBuffer, wrong data type, expect float");
                }
            } else {
                const MapValue r = callback(MapValue(readInt(source, kind, p)), j, source);
                if (const int32_t *v = std::get_if<int32_t>(&r)) {
                    writeInt(*target, writer.c_str(), p, *v);
                } else {
                    QZ_LOGE("mapBuffer, wrong data type, expect int32_t");
                }
            }
        }
    }
    return result;
}

uint32_t ByteBufferBuilder::addBuffer(IntrusivePtr<ArrayBuffer> buffer) {
    // This is where the new piece will start. A null buffer adds nothing and still returns the
    // current length.
    const uint32_t before = length();
    if (buffer) {
        // The length has to be read before the next statement moves the handle away.
        _length += buffer->byteLength();
        _pieces.push_back({std::move(buffer), 0});
    }
    return before;
}

void ByteBufferBuilder::alignAs(uint32_t alignment) {
    if (alignment == 0 || _length % alignment == 0) return;
    // At length 10 with alignment 4 this adds 4 - 2 = 2 bytes, so the next piece starts at 12.
    const auto padding = static_cast<uint32_t>(alignment - _length % alignment);
    _pieces.push_back({nullptr, padding});
    _length += padding;
}

// Pieces are held by handle and read now, so changes to their bytes since addBuffer() are
// included. Their lengths must not have changed, because the output is sized from the total summed
// as they were added.
IntrusivePtr<ArrayBuffer> ByteBufferBuilder::getBuffer() const {
    if (!fits()) return nullptr;
    IntrusivePtr<ArrayBuffer> out = new ArrayBuffer(static_cast<uint32_t>(_length));
    uint8_t *at = out->getData();
    for (const Piece &piece : _pieces) {
        if (piece.buffer) {
            if (piece.buffer->byteLength() > 0) std::memcpy(at, piece.buffer->getData(), piece.buffer->byteLength());
            at += piece.buffer->byteLength();
        } else {
            // A new buffer starts zeroed, so padding only needs to be stepped over.
            at += piece.padding;
        }
    }
    return out;
}

} // namespace qz
