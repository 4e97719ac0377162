#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/RefCounted.h"

namespace se {
class Object;
}

namespace qz {

// A counted handle on memory that native code shares with the scripts without copying: a script ArrayBuffer,
// kept alive for as long as this handle holds it, so that the pointer native code keeps into it stays valid.
//
// The script side lives in the bindings, above this library: it hands script ArrayBuffers over as Storage objects
// and installs the maker that new buffers get their memory from. Without a maker (no script engine running, or in
// native tests) a new buffer holds a block of its own. Main thread only.
class ArrayBuffer final : public RefCounted {
public:
    // The memory behind a buffer. A script-backed storage roots its script object for as long as it lives.
    class Storage {
    public:
        virtual ~Storage() = default;
        virtual uint8_t *data() const = 0;
        virtual uint32_t byteLength() const = 0;
        // The script ArrayBuffer holding the memory, or null for native memory.
        virtual se::Object *scriptObject() const { return nullptr; }
    };
    // Makes the storage of a new buffer: `length` bytes, a copy of `bytes` or zeros when `bytes` is null.
    using StorageMaker = std::function<std::unique_ptr<Storage>(const uint8_t *bytes, uint32_t length)>;
    static void setStorageMaker(StorageMaker maker);

    ArrayBuffer() = default;
    // A new buffer of `length` zero bytes.
    explicit ArrayBuffer(uint32_t length);
    // A new buffer holding a copy of `length` bytes.
    ArrayBuffer(const uint8_t *bytes, uint32_t length);
    ~ArrayBuffer() override;
    ArrayBuffer(const ArrayBuffer &) = delete;
    ArrayBuffer &operator=(const ArrayBuffer &) = delete;

    // Adopts existing memory (in practice a script ArrayBuffer), releasing what the buffer held before.
    void setJSArrayBuffer(std::unique_ptr<Storage> storage);
    // Gives up the storage, leaving the buffer empty; handing it back wrapped keeps every pointer into the memory.
    std::unique_ptr<Storage> takeStorage();

    // A new buffer with a copy of bytes [begin, end). Positions follow the script language's slice: a negative
    // one counts from the end, both are clamped to the buffer, and an end before the begin gives an empty buffer.
    IntrusivePtr<ArrayBuffer> slice(int64_t begin, int64_t end) const;

    se::Object *getJSArrayBuffer() const { return _storage ? _storage->scriptObject() : nullptr; }
    uint8_t *getData() const { return _data; }
    uint32_t byteLength() const { return _byteLength; }

private:
    void make(const uint8_t *bytes, uint32_t length);

    std::unique_ptr<Storage> _storage;
    uint8_t *_data{nullptr};
    uint32_t _byteLength{0};
};

} // namespace qz
