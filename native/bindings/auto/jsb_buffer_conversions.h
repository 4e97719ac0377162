#pragma once

// Script memory that the asset classes keep: a counted qz::ArrayBuffer over a script ArrayBuffer (rooted for as
// long as the buffer holds it), and the memory an image asset points at, which it must keep alive the same way;
// the conversions of buffers and typed-array views.

#include <cstdint>
#include <memory>

#include "3d/misc/ArrayBuffer.h"
#include "3d/misc/Buffer.h"
#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_conversions.h"
#include "bindings/kit/jsb_kit_records.h"

namespace jsb {

// A new counted buffer over the script ArrayBuffer `arrayBuffer` (rooted and referenced until the buffer lets
// go of it); null when the object is no ArrayBuffer or is larger than 4 GiB.
qz::IntrusivePtr<qz::ArrayBuffer> adoptScriptArrayBuffer(se::Object *arrayBuffer);

// Memory an image asset may point into without a copy: a counted buffer and the range in it.
struct ImageMemory {
    qz::IntrusivePtr<qz::ArrayBuffer> buffer; // null: no memory (the asset's pointer is cleared)
    uint32_t byteOffset{0};
    uint32_t byteLength{0};
};

// From a typed array (its range of its whole ArrayBuffer), an ArrayBuffer (all of it) or a native data holder
// (its block, shared so that freeing the holder early leaves the asset's copy of the pointer valid; borrowed
// memory stays alive through the holder's script object, which the buffer roots); a value that is not an object
// gives no memory. False for an object of any other kind.
bool imageMemoryFrom(const se::Value &value, ImageMemory &out);

// While a script engine runs the asset unit, memory that native code allocates for buffers is a script
// ArrayBuffer, and a typed view made natively gets a script typed array over that memory: what native code builds
// (mesh data, attribute copies) reaches script without a copy, and script sees the bytes native code writes.
// Installed at registration, removed when the engine is torn down; buffers made on other threads, or while no
// engine runs, keep memory of their own.
void installScriptMemory();
void removeScriptMemory();

// The parts of a view over the script typed array `object`: a counted buffer over its whole ArrayBuffer, the view's
// byte offset and byte length in it, and the object itself, held and rooted. False (nothing made) for an object
// that is no typed array or whose buffer is larger than 4 GiB.
struct TypedArrayParts {
    qz::IntrusivePtr<qz::ArrayBuffer> buffer;
    uint32_t byteOffset{0};
    uint32_t byteLength{0};
    std::shared_ptr<qz::ScriptTypedArray> script;
};
bool typedArrayParts(se::Object *object, TypedArrayParts &out);
// The element type of a script typed array, NONE for Uint8Clamped and for anything else.
qz::TypedArrayType typedArrayTypeOfObject(se::Object *object);
// A view's script form: its own script typed array; else a new typed array over its buffer's script memory; else a
// new typed array with a copy of its bytes. An empty view gives null.
bool typedViewToScript(se::Object *own, qz::TypedArrayType type, const qz::ArrayBuffer *buffer, uint32_t byteOffset,
                       uint32_t byteLength, se::Value &out);

} // namespace jsb

namespace jsb::kit {

// A buffer from script: an ArrayBuffer, or the whole ArrayBuffer behind a typed array (not just the view's
// range); anything else fails. To script, the buffer's own ArrayBuffer, or null for native memory.
template <>
struct Conv<qz::IntrusivePtr<qz::ArrayBuffer>> : ConvText<true, "ArrayBuffer or typed array (its whole buffer)",
                                                          "ArrayBuffer or null"> {
    static bool from(const se::Value &v, qz::IntrusivePtr<qz::ArrayBuffer> &out);
    static bool to(const qz::IntrusivePtr<qz::ArrayBuffer> &value, se::Value &out);
};

// A typed-array view: undefined and null empty it; a script typed array is bound (its memory shared, never copied,
// the object rooted while the view holds it) when it fits the view's element type (its offset and length whole
// elements); anything else fails, the refused typed array writing its ERROR line, and leaves the view empty or as
// it was. To script, the view's script typed array (null when empty).
template <typename T>
struct Conv<qz::TypedArrayTemp<T>> : ConvText<true, "typed array of its element type, undefined or null (empty)",
                                              "typed array or null"> {
    static bool from(const se::Value &v, qz::TypedArrayTemp<T> &out) {
        if (v.isNullOrUndefined()) {
            out.reset();
            return true;
        }
        TypedArrayParts parts;
        if (!v.isObject() || !typedArrayParts(v.asObject(), parts)) return false;
        return out.setJSTypedArray(std::move(parts.buffer), parts.byteOffset, parts.byteLength, std::move(parts.script));
    }
    static bool to(const qz::TypedArrayTemp<T> &value, se::Value &out) {
        return typedViewToScript(value.getJSTypedArray(), qz::TypedArrayTemp<T>::TYPE, value.buffer(),
                                 value.byteOffset(), value.byteLength(), out);
    }
};

// A view of any element type: an empty value takes the alternative of the script typed array's element type (a
// Uint8ClampedArray, or an object that is no typed array, leave it empty); a value holding an alternative keeps it
// and binds the typed array to it, viewing the same bytes as its own element type. Undefined and null empty it. To
// script, the held view's typed array, undefined when empty.
template <>
struct Conv<qz::TypedArray> : ConvText<true, "typed array, undefined or null", "typed array or undefined"> {
    static bool from(const se::Value &v, qz::TypedArray &out);
    static bool to(const qz::TypedArray &value, se::Value &out);
};

// Index views: as the typed-array value, an empty one taking a Uint8Array, Uint16Array or Uint32Array as its own
// alternative and staying empty for any other element type.
template <>
struct Conv<qz::IndexArray> : ConvText<true, "Uint8Array, Uint16Array or Uint32Array",
                                       "Uint8Array, Uint16Array, Uint32Array or undefined"> {
    static bool from(const se::Value &v, qz::IndexArray &out);
    static bool to(const qz::IndexArray &value, se::Value &out);
};

} // namespace jsb::kit
