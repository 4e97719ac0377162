#pragma once

namespace qz {
class ArrayBuffer;
}
namespace se {
class Object;
}

namespace jsb {
// The script ArrayBuffer over a buffer's memory: its own, or one made over native memory (which detaches when the
// memory goes, so that no view reaches it afterwards); null for none or an empty buffer.
se::Object *scriptBufferOf(qz::ArrayBuffer *buffer);
} // namespace jsb
