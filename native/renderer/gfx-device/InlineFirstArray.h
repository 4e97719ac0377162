#pragma once

// A short array of plain records that holds a single element in place and only a longer array on the heap. Most
// descriptor sets use one descriptor: as a std::vector, that one costs the vector itself and a heap block besides.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace qz::gfx {

template <typename T>
class InlineFirstArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the elements are copied as values and never destroyed one by one");

public:
    InlineFirstArray() = default;
    InlineFirstArray(const InlineFirstArray &other) { copyFrom(other); }
    InlineFirstArray(InlineFirstArray &&other) noexcept { takeFrom(other); }
    InlineFirstArray &operator=(const InlineFirstArray &other) {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    InlineFirstArray &operator=(InlineFirstArray &&other) noexcept {
        if (this != &other) {
            clear();
            takeFrom(other);
        }
        return *this;
    }
    ~InlineFirstArray() { clear(); }

    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    T *data() { return _size > 1 ? _heap : &_first; }
    const T *data() const { return _size > 1 ? _heap : &_first; }
    T &operator[](size_t i) { return data()[i]; }
    const T &operator[](size_t i) const { return data()[i]; }
    const T &at(size_t i) const {
        if (i >= _size) throw std::out_of_range("InlineFirstArray::at");
        return data()[i];
    }
    T *begin() { return data(); }
    T *end() { return data() + _size; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + _size; }

    // Keeps the first `count` elements; new ones are default-constructed. The heap array is exactly as long as
    // the array, so growing one element at a time copies: the arrays this holds grow a few times in their life.
    void resize(size_t count) {
        if (count == _size) return;
        if (count <= 1) {
            const T kept = count == 1 && _size >= 1 ? data()[0] : T{};
            release();
            _first = kept;
        } else {
            T *grown = new T[count]();
            std::copy_n(data(), std::min<size_t>(_size, count), grown);
            release();
            _heap = grown;
        }
        _size = static_cast<uint32_t>(count);
    }
    void clear() {
        release();
        _first = T{};
        _size = 0;
    }

private:
    void release() {
        if (_size > 1) delete[] _heap;
    }
    void copyFrom(const InlineFirstArray &other) {
        resize(other._size);
        std::copy_n(other.data(), other._size, data());
    }
    void takeFrom(InlineFirstArray &other) {
        if (other._size > 1) {
            _heap = other._heap;
        } else {
            _first = other._first;
        }
        _size = other._size;
        other._first = T{};
        other._size = 0;
    }

    union {
        T _first{};
        T *_heap;
    };
    uint32_t _size{0};
};

} // namespace qz::gfx
