#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace qz {

// A script-visible holder of one raw data block. It frees the block only when it allocated or adopted it; a
// holder made over script memory borrows the memory and keeps the script buffer alive instead.
class JSBNativeDataHolder final {
public:
    JSBNativeDataHolder() = default;
    // Adopts a block from malloc.
    JSBNativeDataHolder(uint8_t *data, size_t length) : _data(data), _length(length), _owned(true) {}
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
        if (_owned) free(_data);
        _data = nullptr;
        _length = 0;
        _owned = false;
    }
    uint8_t *getData() const { return _data; }
    size_t getLength() const { return _length; }
    bool ownsData() const { return _owned; }

private:
    uint8_t *_data{nullptr};
    size_t _length{0};
    bool _owned{false};
};

} // namespace qz
