#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz {

// Reads fixed-layout headers out of untrusted bytes. Every read is checked against the end: one that would pass
// it yields 0 and marks the reader failed, so a parser can read all its fields and test ok() once.
class ByteReader {
public:
    ByteReader(const uint8_t *bytes, size_t length) : _bytes(bytes), _length(bytes != nullptr ? length : 0) {}

    size_t length() const { return _length; }
    bool ok() const { return _ok; }
    // True when [offset, offset + count) lies inside the bytes (without touching the failed mark).
    bool has(size_t offset, size_t count) const { return offset <= _length && count <= _length - offset; }

    // Whether the bytes at offset are exactly `count` bytes of `expected`; false (not a failure) when out of range.
    bool matches(size_t offset, const void *expected, size_t count) const {
        return has(offset, count) && std::memcmp(_bytes + offset, expected, count) == 0;
    }

    uint8_t u8(size_t offset) { return take(offset, 1) ? _bytes[offset] : 0; }
    uint16_t u16be(size_t offset) {
        if (!take(offset, 2)) return 0;
        return static_cast<uint16_t>(_bytes[offset] << 8 | _bytes[offset + 1]);
    }
    uint32_t u24le(size_t offset) {
        if (!take(offset, 3)) return 0;
        return uint32_t{_bytes[offset]} | uint32_t{_bytes[offset + 1]} << 8 | uint32_t{_bytes[offset + 2]} << 16;
    }
    uint32_t u32le(size_t offset) {
        if (!take(offset, 4)) return 0;
        return uint32_t{_bytes[offset]} | uint32_t{_bytes[offset + 1]} << 8 | uint32_t{_bytes[offset + 2]} << 16 |
               uint32_t{_bytes[offset + 3]} << 24;
    }
    uint64_t u64le(size_t offset) {
        if (!has(offset, 8)) {
            _ok = false;
            return 0;
        }
        return uint64_t{u32le(offset)} | uint64_t{u32le(offset + 4)} << 32;
    }
    // The bytes at offset when `count` of them are there, else null (and failed).
    const uint8_t *at(size_t offset, size_t count) { return take(offset, count) ? _bytes + offset : nullptr; }

private:
    bool take(size_t offset, size_t count) {
        if (has(offset, count)) return true;
        _ok = false;
        return false;
    }

    const uint8_t *_bytes;
    size_t _length;
    bool _ok{true};
};

} // namespace qz
