#include "bindings/auto/jsb_script_buffer.h"

#include <memory>

#include "3d/misc/ArrayBuffer.h"
#include "bindings/jswrapper/SeApi.h"

namespace jsb {

namespace {

// Native memory shown to script: a script ArrayBuffer over the same bytes, rooted while the memory lives and
// detached when it goes, so that script holding a view past the memory's end reads an empty buffer, never freed
// memory.
class ExposedStorage final : public qz::ArrayBuffer::Storage {
public:
    explicit ExposedStorage(std::unique_ptr<qz::ArrayBuffer::Storage> inner) : _inner(std::move(inner)) {
        se::newRootedExternalArrayBuffer(&_buffer, _inner->data(), _inner->byteLength());
    }
    ~ExposedStorage() override { se::releaseRootedObject(&_buffer); }
    ExposedStorage(const ExposedStorage &) = delete;
    ExposedStorage &operator=(const ExposedStorage &) = delete;

    uint8_t *data() const override { return _inner->data(); }
    uint32_t byteLength() const override { return _inner->byteLength(); }
    se::Object *scriptObject() const override { return _buffer; }

private:
    std::unique_ptr<qz::ArrayBuffer::Storage> _inner;
    se::Object *_buffer{nullptr};
};

} // namespace

// The script ArrayBuffer of a buffer, exposing native memory first when it has none; null without memory.
se::Object *scriptBufferOf(qz::ArrayBuffer *buffer) {
    if (!buffer || buffer->byteLength() == 0) return nullptr;
    if (se::Object *own = buffer->getJSArrayBuffer()) return own;
    std::unique_ptr<qz::ArrayBuffer::Storage> inner = buffer->takeStorage();
    if (!inner) return nullptr;
    buffer->setJSArrayBuffer(std::make_unique<ExposedStorage>(std::move(inner)));
    return buffer->getJSArrayBuffer();
}

} // namespace jsb
