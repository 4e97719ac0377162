#include "bindings/manual/jsb_assets_conversions.h"

#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <variant>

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

namespace jsb::kit {

void detachViewsAs(void *native, se::ScriptClass *cls) {
    if (!native || !cls || !se::NativePtrToSeObjectMap::isValid()) return;
    std::vector<se::Object *> views;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->scriptClass() == cls) views.push_back(it->second);
    }
    for (se::Object *view : views) {
        se::NativePtrToSeObjectMap::eraseEntry(native, view);
        se::PrivateObjectBase *priv = view->privateObject();
        view->attachPrivateObject(nullptr);
        delete priv; // a view owns nothing: only its private object goes
    }
}

// ---- variants ---------------------------------------------------------------------------------------------------

bool Conv<qz::IPreCompileInfoValueType>::from(const se::Value &v, qz::IPreCompileInfoValueType &out) {
    uint32_t length = 0;
    if (!v.isObject() || !readArrayLength(v.asObject(), &length)) {
        reportConversion(__LINE__, "sevalue_to_native", "faild to convert to IPreCompileInfoValueType");
        return false;
    }
    se::Object *array = v.asObject();
    if (length == 0) {
        out = std::vector<bool>{};
        return false;
    }
    se::Value first;
    array->elementAt(0, &first);
    if (first.isBoolean()) {
        std::vector<bool> flags(length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            array->elementAt(i, &element);
            bool flag = false;
            Conv<bool>::from(element, flag);
            flags[i] = flag;
        }
        out = std::move(flags);
        return true;
    }
    if (first.isNumber()) {
        std::vector<int32_t> numbers;
        const bool ok = Conv<std::vector<int32_t>>::from(v, numbers);
        out = std::move(numbers);
        return ok;
    }
    if (first.isString()) {
        std::vector<std::string> texts;
        const bool ok = Conv<std::vector<std::string>>::from(v, texts);
        out = std::move(texts);
        return ok;
    }
    return false;
}

bool Conv<qz::IPreCompileInfoValueType>::to(const qz::IPreCompileInfoValueType &value, se::Value &out) {
    return std::visit(
        [&](const auto &held) {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
                out.assignUndefined();
                return true;
            } else {
                return Conv<std::decay_t<decltype(held)>>::to(held, out);
            }
        },
        value);
}

bool Conv<qz::IPropertyValue>::from(const se::Value &v, qz::IPropertyValue &out) {
    if (v.isString()) {
        out = v.asString();
        return true;
    }
    uint32_t length = 0;
    if (!v.isObject() || !readArrayLength(v.asObject(), &length)) return true;
    std::vector<float> floats(length);
    se::Value element;
    for (uint32_t i = 0; i < length; ++i) {
        v.asObject()->elementAt(i, &element);
        floats[i] = element.isNumber() ? static_cast<float>(element.asDouble()) : 0.0F;
    }
    out = std::move(floats);
    return true;
}

bool Conv<qz::IPropertyValue>::to(const qz::IPropertyValue &value, se::Value &out) {
    if (const auto *floats = std::get_if<std::vector<float>>(&value)) return Conv<std::vector<float>>::to(*floats, out);
    if (const auto *text = std::get_if<std::string>(&value)) {
        out.assignString(*text);
        return true;
    }
    out.assignUndefined();
    return true;
}

bool Conv<qz::IPropertyEditorValue>::from(const se::Value &v, qz::IPropertyEditorValue &out) {
    switch (v.type()) {
        case se::Value::Type::Number: out = static_cast<float>(v.asDouble()); return true;
        case se::Value::Type::Boolean: out = v.asBoolean(); return true;
        case se::Value::Type::String: {
            std::string text;
            const bool ok = Conv<std::string>::from(v, text);
            out = std::move(text);
            return ok;
        }
        case se::Value::Type::Object: break;
        default: out = std::monostate{}; return true;
    }
    se::Object *object = v.asObject();
    se::Object *target = object->isProxy() ? se::Object::proxyTarget(object) : nullptr;
    if (target) object = target;
    std::vector<float> floats;
    bool ok = true;
    uint8_t *bytes = nullptr;
    size_t byteLength = 0;
    uint32_t length = 0;
    if (object->typedArrayData(&bytes, &byteLength)) {
        floats.resize(byteLength / sizeof(float)); // whole floats only
        if (!floats.empty()) std::memcpy(floats.data(), bytes, floats.size() * sizeof(float));
    } else if (readArrayLength(object, &length)) {
        floats.resize(length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            object->elementAt(i, &element);
            floats[i] = static_cast<float>(valueToDouble(element));
        }
    } else {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[warn] failed to convert to qzstd::vector\n");
        ok = false;
    }
    if (target) se::dropReference(target);
    out = std::move(floats);
    return ok;
}

bool Conv<qz::IPropertyEditorValue>::to(const qz::IPropertyEditorValue &value, se::Value &out) {
    return std::visit(
        [&](const auto &held) {
            using H = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<H, std::monostate>) {
                out.assignUndefined();
                return true;
            } else {
                return Conv<H>::to(held, out);
            }
        },
        value);
}

bool Conv<qz::IDefineEditorValue>::from(const se::Value &v, qz::IDefineEditorValue &out) {
    if (v.isBoolean()) out = v.asBoolean();
    if (v.isString()) out = v.asString();
    return true;
}

bool Conv<qz::IDefineEditorValue>::to(const qz::IDefineEditorValue &value, se::Value &out) {
    if (const bool *flag = std::get_if<bool>(&value)) {
        out.assignBoolean(*flag);
    } else {
        out.assignString(std::get<std::string>(value));
    }
    return true;
}

bool Conv<qz::IPropertyHandleInfo>::from(const se::Value &v, qz::IPropertyHandleInfo &out) {
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    qz::IPropertyHandleInfo fresh{std::string(), 0U, qz::gfx::Type{}};
    se::Value element;
    object->elementAt(0, &element);
    const bool ok = Conv<std::string>::from(element, std::get<0>(fresh));
    object->elementAt(1, &element);
    Conv<uint32_t>::from(element, std::get<1>(fresh));
    object->elementAt(2, &element);
    uint32_t type = 0;
    Conv<uint32_t>::from(element, type);
    std::get<2>(fresh) = static_cast<qz::gfx::Type>(type);
    out = std::move(fresh);
    return ok;
}

bool Conv<qz::IPropertyHandleInfo>::to(const qz::IPropertyHandleInfo &value, se::Value &out) {
    se::Object *array = se::Object::newArray(3);
    if (!array) return false;
    se::Value keep(array, true);
    se::dropReference(array);
    array->setElementAt(0, se::Value(std::get<0>(value)));
    array->setElementAt(1, se::Value(static_cast<double>(std::get<1>(value))));
    se::Value type;
    Conv<qz::gfx::Type>::to(std::get<2>(value), type);
    array->setElementAt(2, type);
    out.assignObject(array);
    return true;
}

} // namespace jsb::kit
