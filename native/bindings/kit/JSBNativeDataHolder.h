#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qz {

// A script-visible holder of one raw data block. It frees the block only when it allocated or adopted it; a
// holder made over script memory borrows the memory and keeps the script buffer alive instead. An adopted block
// may be shared with native holders (an image asset pointing at it): destroying the holder then only lets go of
// its share, and the block goes with the last one.
class JSBNativeDataHolder final {
public:
    JSBNativeDataHolder() = default;
    // Adopts a block from malloc.
    JSBNativeDataHolder(uint8_t *data, size_t length);
    ~JSBNativeDataHolder() { destroy(); }
    JSBNativeDataHolder(const JSBNativeDataHolder &) = delete;
    JSBNativeDataHolder &operator=(const JSBNativeDataHolder &) = delete;

    void borrow(uint8_t *data, size_t length) {
        destroy();
        _data = data;
        _length = length;
        _owned = false;
    }
    void destroy() {
        _block.reset();
        _data = nullptr;
        _length = 0;
        _owned = false;
    }
    uint8_t *getData() const { return _data; }
    size_t getLength() const { return _length; }
    bool ownsData() const { return _owned; }
    // A share of the adopted block (null for borrowed memory or none), which keeps it alive past destroy().
    std::shared_ptr<uint8_t> shareBlock() const { return _block; }

private:
    std::shared_ptr<uint8_t> _block; // the adopted block; empty for borrowed memory
    uint8_t *_data{nullptr};
    size_t _length{0};
    bool _owned{false};
};

} // namespace qz
