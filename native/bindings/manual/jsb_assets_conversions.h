#pragma once

// Script memory that the asset classes keep: a counted qz::ArrayBuffer over a script ArrayBuffer (rooted for as
// long as the buffer holds it), and the memory an image asset points at, which it must keep alive the same way.

#include <cstdint>

#include "assets/ArrayBuffer.h"
#include "bindings/manual/jsb_kit.h"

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

} // namespace jsb

namespace jsb::kit {

// A buffer from script: an ArrayBuffer, or the whole ArrayBuffer behind a typed array (not just the view's
// range); anything else fails. To script, the buffer's own ArrayBuffer, or null for native memory.
template <>
struct Conv<qz::IntrusivePtr<qz::ArrayBuffer>> {
    static constexpr bool fallible = true;
    static bool from(const se::Value &v, qz::IntrusivePtr<qz::ArrayBuffer> &out);
    static bool to(const qz::IntrusivePtr<qz::ArrayBuffer> &value, se::Value &out);
};

} // namespace jsb::kit
