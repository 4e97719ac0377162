#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace qz {

// An owned block of bytes. The block is plain malloc/realloc/free memory because blocks travel both ways between
// a Data and code that allocates or frees them directly (decompressors, takeBuffer callers, the resize adapter).
class Data {
public:
    Data() = default;
    Data(const Data &) = delete;
    Data &operator=(const Data &) = delete;
    Data(Data &&other) noexcept;
    Data &operator=(Data &&other) noexcept;
    ~Data();

    // Frees the block; the buffer becomes empty.
    void clear();
    // Replaces the content with a copy of size bytes; size 0 (or a failed allocation) leaves the buffer empty.
    void copy(const unsigned char *bytes, uint32_t size);
    // Takes a malloc'ed block as it is, without copying.
    void adoptBuffer(unsigned char *bytes, uint32_t size);
    // Hands the block to the caller (who frees it with free()) and leaves the buffer empty.
    unsigned char *takeBuffer(uint32_t *size = nullptr);

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char *getBytes() const { return _bytes; }
    uint32_t getSize() const { return _size; }

private:
    unsigned char *_bytes{nullptr};
    uint32_t _size{0};
};

// Abstract byte sink through which one read fills either a Data or a byte string.
class ResizableBuffer {
public:
    virtual void resize(uint64_t size) = 0;
    virtual void *buffer() const = 0;

protected:
    ~ResizableBuffer() = default;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<Data> final : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data *data) : _data(data) {}

    // Reallocates in place (content up to the smaller size is kept); a failed reallocation or size 0 empties it.
    void resize(uint64_t size) override {
        if (size == _data->getSize()) return;
        uint32_t oldSize = 0;
        unsigned char *old = _data->takeBuffer(&oldSize);
        if (size == 0 || size > UINT32_MAX) {
            free(old);
            return;
        }
        auto *grown = static_cast<unsigned char *>(realloc(old, static_cast<size_t>(size)));
        if (!grown) {
            free(old);
            return;
        }
        _data->adoptBuffer(grown, static_cast<uint32_t>(size));
    }
    void *buffer() const override { return _data->getBytes(); }

private:
    Data *_data;
};

template <>
class ResizableBufferAdapter<std::string> final : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string *text) : _text(text) {}

    void resize(uint64_t size) override { _text->resize(static_cast<size_t>(size), '\0'); }
    void *buffer() const override { return _text->empty() ? nullptr : &(*_text)[0]; }

private:
    std::string *_text;
};

} // namespace qz
