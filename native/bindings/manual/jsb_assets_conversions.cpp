#include "bindings/manual/jsb_assets_conversions.h"

#include <limits>
#include <memory>
#include <utility>

namespace jsb {

namespace {

// Memory inside a script object, which stays rooted and referenced while the memory is in use. A holder's
// adopted block is shared as well, so that the holder may free its share first.
class ScriptMemory final : public qz::ArrayBuffer::Storage {
public:
    ScriptMemory(se::Object *object, bool isArrayBuffer, uint8_t *data, uint32_t length,
                 std::shared_ptr<uint8_t> block = {})
        : _object(object), _isArrayBuffer(isArrayBuffer), _data(data), _length(length), _block(std::move(block)) {
        se::takeReference(_object);
        _object->addRoot();
    }
    ~ScriptMemory() override {
        _object->removeRoot();
        se::dropReference(_object);
    }
    ScriptMemory(const ScriptMemory &) = delete;
    ScriptMemory &operator=(const ScriptMemory &) = delete;

    uint8_t *data() const override { return _data; }
    uint32_t byteLength() const override { return _length; }
    se::Object *scriptObject() const override { return _isArrayBuffer ? _object : nullptr; }

private:
    se::Object *_object;
    bool _isArrayBuffer;
    uint8_t *_data;
    uint32_t _length;
    std::shared_ptr<uint8_t> _block;
};

qz::IntrusivePtr<qz::ArrayBuffer> bufferOver(std::unique_ptr<ScriptMemory> memory) {
    qz::IntrusivePtr<qz::ArrayBuffer> buffer = new qz::ArrayBuffer();
    buffer->setJSArrayBuffer(std::move(memory));
    return buffer;
}

// The ArrayBuffer behind a typed array, referenced (the caller drops it); null for anything else.
se::Object *bufferOfTypedArray(se::Object *typedArray) {
    se::Value buffer;
    if (!typedArray->isTypedArray() || !typedArray->readPropertyByText("buffer", &buffer) || !buffer.isObject()) {
        return nullptr;
    }
    se::takeReference(buffer.asObject());
    return buffer.asObject();
}

} // namespace

qz::IntrusivePtr<qz::ArrayBuffer> adoptScriptArrayBuffer(se::Object *arrayBuffer) {
    uint8_t *data = nullptr;
    size_t length = 0;
    if (!arrayBuffer || !arrayBuffer->arrayBufferData(&data, &length) ||
        length > std::numeric_limits<uint32_t>::max()) {
        return nullptr;
    }
    return bufferOver(std::make_unique<ScriptMemory>(arrayBuffer, true, data, static_cast<uint32_t>(length)));
}

bool imageMemoryFrom(const se::Value &value, ImageMemory &out) {
    out = {};
    if (!value.isObject()) return true;
    se::Object *object = value.asObject();
    if (object->isArrayBuffer()) {
        out.buffer = adoptScriptArrayBuffer(object);
        if (!out.buffer) return false;
        out.byteLength = out.buffer->byteLength();
        return true;
    }
    if (object->isTypedArray()) {
        uint8_t *view = nullptr;
        size_t viewLength = 0;
        se::Object *whole = bufferOfTypedArray(object);
        if (whole) out.buffer = adoptScriptArrayBuffer(whole);
        if (whole) se::dropReference(whole);
        if (!out.buffer || !object->typedArrayData(&view, &viewLength) || view < out.buffer->getData() ||
            view + viewLength > out.buffer->getData() + out.buffer->byteLength()) {
            out = {};
            return false;
        }
        out.byteOffset = static_cast<uint32_t>(view - out.buffer->getData());
        out.byteLength = static_cast<uint32_t>(viewLength);
        return true;
    }
    if (auto *holder = se::nativeOf<qz::JSBNativeDataHolder>(object)) {
        if (!holder->getData()) return true;
        if (holder->getLength() > std::numeric_limits<uint32_t>::max()) return false;
        const auto length = static_cast<uint32_t>(holder->getLength());
        out.buffer = bufferOver(std::make_unique<ScriptMemory>(object, false, holder->getData(), length,
                                                               holder->shareBlock()));
        out.byteLength = length;
        return true;
    }
    return false;
}

} // namespace jsb

namespace jsb::kit {

bool Conv<qz::IntrusivePtr<qz::ArrayBuffer>>::from(const se::Value &v, qz::IntrusivePtr<qz::ArrayBuffer> &out) {
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    qz::IntrusivePtr<qz::ArrayBuffer> buffer;
    if (object->isArrayBuffer()) {
        buffer = adoptScriptArrayBuffer(object);
    } else if (se::Object *whole = bufferOfTypedArray(object)) {
        buffer = adoptScriptArrayBuffer(whole);
        se::dropReference(whole);
    }
    if (!buffer) return false;
    out = buffer;
    return true;
}

bool Conv<qz::IntrusivePtr<qz::ArrayBuffer>>::to(const qz::IntrusivePtr<qz::ArrayBuffer> &value, se::Value &out) {
    se::Object *object = value ? value->getJSArrayBuffer() : nullptr;
    if (object) {
        out.assignObject(object);
    } else {
        out.assignNull();
    }
    return true;
}

} // namespace jsb::kit
