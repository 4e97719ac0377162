/*
 * Moves binary data and variant values between script and native code, sharing one block of memory
 * where it can instead of copying. Native buffers get storage that a script ArrayBuffer also
 * shows, and script buffers given to native code are wrapped in the same kind of storage, which
 * keeps the script object rooted while it is in use. installScriptMemory has to run on the script
 * engine's thread, because it records that thread and the makers it installs refuse to work on
 * another; removeScriptMemory undoes both. Typed array and image conversions all go through the
 * same adoption step. The later conversions choose a variant's alternative from the kind of script
 * value they are given.
 */
#include "bindings/auto/jsb_assets_conversions.h"

#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <variant>

#include "bindings/kit/jsb_held_object.h"

namespace jsb {

namespace {

// Memory inside a script object, which stays rooted and referenced while the memory is in use. Memory made
// natively (a holder's adopted block, a native buffer's block shared with its ArrayBuffer) is shared as well, so
// that native code holding the buffer never reads freed bytes once the other side lets go of its share, or the
// virtual machine behind the object is torn down.
class ScriptMemory final : public qz::ArrayBuffer::Storage {
public:
    // The reference keeps the se::Object itself, the root keeps the garbage collector away from
    // the script object behind it. The bytes at data must stay valid for as long as object or
    // block is held, since the pointer is kept as given.
    ScriptMemory(se::Object *object, bool isArrayBuffer, uint8_t *data, uint32_t length,
                 std::shared_ptr<void> block = {})
        : _object(object), _isArrayBuffer(isArrayBuffer), _data(data), _length(length), _block(std::move(block)) {
        se::takeReference(_object);
        _object->addRoot();
    }
    // The root is removed while the reference still keeps _object valid; the other way round,
    // removeRoot could run on a freed object. _block lets go of its share after this body, as
    // members are destroyed last.
    ~ScriptMemory() override {
        _object->removeRoot();
        se::dropReference(_object);
    }
    // A copy would remove the root and drop the reference a second time, though they were taken
    // once.
    ScriptMemory(const ScriptMemory &) = delete;
    ScriptMemory &operator=(const ScriptMemory &) = delete;

    uint8_t *data() const override { return _data; }
    uint32_t byteLength() const override { return _length; }
    // Null when the rooted object is of another kind, such as a data holder, so that it is not
    // mistaken for an ArrayBuffer.
    se::Object *scriptObject() const override { return _isArrayBuffer ? _object : nullptr; }

private:
    se::Object *_object;
    bool _isArrayBuffer;
    uint8_t *_data;
    uint32_t _length;
    // Empty for an adopted script ArrayBuffer, whose bytes are held through _object alone.
    std::shared_ptr<void> _block;
};

// Puts the memory under a new native buffer in place. Ownership passes to the buffer, so the
// script object stays rooted for as long as the buffer keeps that memory.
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
    // Taken before the local value goes out of scope, so that the object surely outlives it.
    se::takeReference(buffer.asObject());
    return buffer.asObject();
}

// A script typed array that a native view mirrors: one reference and a root while the view (or a copy) holds it.
class RootedTypedArray final : public qz::ScriptTypedArray {
public:
    // Takes over the reference the caller holds.
    explicit RootedTypedArray(se::Object *object) : _object(object) { _object->addRoot(); }
    ~RootedTypedArray() override {
        _object->removeRoot();
        se::dropReference(_object);
    }
    RootedTypedArray(const RootedTypedArray &) = delete;
    RootedTypedArray &operator=(const RootedTypedArray &) = delete;
    se::Object *object() const override { return _object; }

private:
    se::Object *_object;
};

// NONE and values outside the list both end at S::NONE.
se::Object::TypedArrayType scriptTypeOf(qz::TypedArrayType type) {
    using S = se::Object::TypedArrayType;
    switch (type) {
        case qz::TypedArrayType::INT8: return S::INT8;
        case qz::TypedArrayType::INT16: return S::INT16;
        case qz::TypedArrayType::INT32: return S::INT32;
        case qz::TypedArrayType::UINT8: return S::UINT8;
        case qz::TypedArrayType::UINT16: return S::UINT16;
        case qz::TypedArrayType::UINT32: return S::UINT32;
        case qz::TypedArrayType::FLOAT32: return S::FLOAT32;
        case qz::TypedArrayType::FLOAT64: return S::FLOAT64;
        case qz::TypedArrayType::NONE: break;
    }
    return S::NONE;
}

// Bytes per element, also used as the alignment of a view's offset. One-byte types and NONE share
// the default of 1, so the answer is not 0 for any type.
uint32_t elementSizeOf(qz::TypedArrayType type) {
    switch (type) {
        case qz::TypedArrayType::INT16:
        case qz::TypedArrayType::UINT16: return 2;
        case qz::TypedArrayType::INT32:
        case qz::TypedArrayType::UINT32:
        case qz::TypedArrayType::FLOAT32: return 4;
        case qz::TypedArrayType::FLOAT64: return 8;
        default: return 1;
    }
}

// The thread the script engine runs on, while the script memory is installed.
std::thread::id &scriptThread() {
    // A default id names no running thread, so onScriptThread answers false until
    // installScriptMemory has stored a real one.
    static std::thread::id id;
    return id;
}

bool onScriptThread() { return se::ScriptEngine::instance() && std::this_thread::get_id() == scriptThread(); }

} // namespace

void installScriptMemory() {
    scriptThread() = std::this_thread::get_id();
    qz::ArrayBuffer::setStorageMaker([](const uint8_t *bytes, uint32_t length) -> std::unique_ptr<qz::ArrayBuffer::Storage> {
        // Script objects are made on the engine's thread alone; elsewhere the answer is null and
        // no script object is touched.
        if (!onScriptThread()) return nullptr;
        // A native block that the buffer and the script ArrayBuffer share: each side keeps its share, the script
        // side's released when its memory is freed (on whichever thread the script engine frees it).
        std::shared_ptr<uint8_t[]> block(new uint8_t[length > 0 ? length : 1]());
        // The () in the allocation zeroes the block, so a request without bytes yields zeros. A
        // length of 0 still allocates one byte, which gives the script buffer a real address to
        // point at.
        if (bytes != nullptr && length > 0) std::memcpy(block.get(), bytes, length);
        // A shared_ptr on the heap can travel through the callback's plain pointer argument.
        // Deleting it gives up the script side's share alone; the bytes go with whichever share is
        // last.
        auto *scriptShare = new std::shared_ptr<uint8_t[]>(block);
        se::Object *object = se::Object::newExternalArrayBuffer(
            block.get(), length,
            [](void *, size_t, void *share) { delete static_cast<std::shared_ptr<uint8_t[]> *>(share); }, scriptShare);
        // The script side's share is given back by hand here, and block then frees the bytes on
        // return.
        if (!object) {
            delete scriptShare;
            return nullptr;
        }
        // The aliasing constructor turns the array pointer into a shared_ptr to void with the same
        // use count, so storage and script buffer own the one block together. ScriptMemory takes
        // its reference here, before the one from creation is dropped, so the object is held
        // throughout.
        auto memory =
            std::make_unique<ScriptMemory>(object, true, block.get(), length, std::shared_ptr<void>(block, block.get()));
        se::dropReference(object); // the memory holds its own reference
        return memory;
    });
    qz::setScriptTypedArrayMaker([](qz::TypedArrayType type, qz::ArrayBuffer &buffer, uint32_t byteOffset,
                                    uint32_t length) -> std::shared_ptr<qz::ScriptTypedArray> {
        se::Object *whole = buffer.getJSArrayBuffer();
        if (!whole || !onScriptThread()) return nullptr;
        // Multiplied in 64 bits: 536870912 elements of FLOAT64 need 4294967296 bytes, which would
        // wrap to 0 in 32 bits and look like an empty view to the check below.
        const uint64_t bytes = uint64_t{length} * elementSizeOf(type);
        if (!qz::typedViewFits(buffer.byteLength(), byteOffset, bytes, elementSizeOf(type))) return nullptr;
        se::Object *array = se::Object::createTypedArrayOverBuffer(scriptTypeOf(type), whole, byteOffset, bytes);
        if (!array) return nullptr;
        // The creation reference passes to RootedTypedArray, which is why it is not dropped here.
        return std::make_shared<RootedTypedArray>(array);
    });
}

// Affects new requests; storage made earlier keeps its script objects until it is destroyed.
// Resetting the id makes onScriptThread answer false from then on, even if an engine instance
// still exists.
void removeScriptMemory() {
    qz::ArrayBuffer::setStorageMaker(nullptr);
    qz::setScriptTypedArrayMaker(nullptr);
    scriptThread() = {};
}

// Splits a script typed array into its whole buffer, the byte range it covers and the rooted array
// itself. For a Float32Array of 4 elements starting at byte 8 of a 64-byte buffer, out holds all
// 64 bytes, byteOffset 8 and byteLength 16. Whenever the result is false, out is empty.
bool typedArrayParts(se::Object *object, TypedArrayParts &out) {
    out = {};
    uint8_t *view = nullptr;
    size_t viewLength = 0;
    if (!object || !object->isTypedArray() || !object->typedArrayData(&view, &viewLength)) return false;
    se::Object *whole = bufferOfTypedArray(object);
    if (whole) {
        // Adoption takes its own reference and root, so the one from bufferOfTypedArray is dropped
        // whether or not it succeeds.
        out.buffer = adoptScriptArrayBuffer(whole);
        se::dropReference(whole);
    }
    if (!out.buffer) return false;
    const uint8_t *base = out.buffer->getData();
    // The offset below is a difference of two pointers, which has a meaning only if the view lies
    // inside this buffer's block. An empty view has no bytes to place, so its pointer is not
    // compared and its offset is 0.
    if (viewLength > 0 && (view < base || view + viewLength > base + out.buffer->byteLength())) {
        out = {};
        return false;
    }
    out.byteOffset = viewLength > 0 ? static_cast<uint32_t>(view - base) : 0;
    out.byteLength = static_cast<uint32_t>(viewLength);
    // RootedTypedArray takes over a reference, but the one on object belongs to the caller, so
    // another is taken for it.
    se::takeReference(object);
    out.script = std::make_shared<RootedTypedArray>(object);
    return true;
}

// The reverse of scriptTypeOf. A script type without a case here gives NONE, just as an object
// that is no typed array does.
qz::TypedArrayType typedArrayTypeOfObject(se::Object *object) {
    if (!object || !object->isTypedArray()) return qz::TypedArrayType::NONE;
    using S = se::Object::TypedArrayType;
    switch (object->typedArrayType()) {
        case S::INT8: return qz::TypedArrayType::INT8;
        case S::INT16: return qz::TypedArrayType::INT16;
        case S::INT32: return qz::TypedArrayType::INT32;
        case S::UINT8: return qz::TypedArrayType::UINT8;
        case S::UINT16: return qz::TypedArrayType::UINT16;
        case S::UINT32: return qz::TypedArrayType::UINT32;
        case S::FLOAT32: return qz::TypedArrayType::FLOAT32;
        case S::FLOAT64: return qz::TypedArrayType::FLOAT64;
        default: return qz::TypedArrayType::NONE;
    }
}

// Prefers the script array the native view already mirrors, so script gets the same object back.
// Otherwise it makes a view over the buffer's script ArrayBuffer, which shares the bytes, and
// without one an array with its own copy. A missing buffer becomes null, which counts as success;
// false means the engine made no array.
bool typedViewToScript(se::Object *own, qz::TypedArrayType type, const qz::ArrayBuffer *buffer, uint32_t byteOffset,
                       uint32_t byteLength, se::Value &out) {
    // Script objects of a virtual machine torn down since read as empty: their memory is handed over as a copy.
    if (own && !own->isEmpty()) {
        out.assignObject(own);
        return true;
    }
    if (!buffer) {
        out.assignNull();
        return true;
    }
    se::Object *array = nullptr;
    se::Object *whole = buffer->getJSArrayBuffer();
    if (whole && !whole->isEmpty()) {
        array = se::Object::createTypedArrayOverBuffer(scriptTypeOf(type), whole, byteOffset, byteLength);
    } else {
        // Script's writes to this copy do not reach the native buffer. The byte range must lie
        // inside the buffer, as it is used as given.
        array = se::Object::createTypedArray(scriptTypeOf(type), buffer->getData() + byteOffset, byteLength);
    }
    if (!array) return false;
    out.assignObject(array);
    // out holds the array by now, so the creation reference can go.
    se::dropReference(array);
    return true;
}

// Copies nothing: the native buffer reads and writes the script's own bytes. Lengths above
// 4294967295 are refused because native lengths have 32 bits; 4294967296 would be cast to 0.
qz::IntrusivePtr<qz::ArrayBuffer> adoptScriptArrayBuffer(se::Object *arrayBuffer) {
    uint8_t *data = nullptr;
    size_t length = 0;
    if (!arrayBuffer || !arrayBuffer->arrayBufferData(&data, &length) ||
        length > std::numeric_limits<uint32_t>::max()) {
        return nullptr;
    }
    return bufferOver(std::make_unique<ScriptMemory>(arrayBuffer, true, data, static_cast<uint32_t>(length)));
}

// Takes an ArrayBuffer, a typed array or a native data holder. A value that is no object, such as
// null, succeeds with empty memory, so an absent image is not an error; an object of another kind
// fails.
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
        // A view that starts 16 bytes into its buffer and covers 32 gives offset 16 and length 32,
        // while out.buffer still spans the whole block.
        out.byteOffset = static_cast<uint32_t>(view - out.buffer->getData());
        out.byteLength = static_cast<uint32_t>(viewLength);
        return true;
    }
    if (auto *holder = se::nativeOf<qz::JSBNativeDataHolder>(object)) {
        // A holder without data is treated like an absent image: success with empty memory.
        if (!holder->getData()) return true;
        if (holder->getLength() > std::numeric_limits<uint32_t>::max()) return false;
        const auto length = static_cast<uint32_t>(holder->getLength());
        // The holder is rooted but is no ArrayBuffer, hence the false. Its block is shared too, so
        // the bytes outlast the holder's own hold on them.
        out.buffer = bufferOver(std::make_unique<ScriptMemory>(object, false, holder->getData(), length,
                                                               holder->shareBlock()));
        out.byteLength = length;
        return true;
    }
    return false;
}

} // namespace jsb

namespace jsb::kit {

// A typed array yields the whole buffer beneath it, without the view's offset and length: a
// Uint8Array over 4 bytes of a 16-byte buffer gives all 16. out is written on success alone, so a
// failure leaves the earlier buffer in place.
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
    return HeldObjectConv::to(value ? value->getJSArrayBuffer() : nullptr, out);
}

namespace {

// The alternative of `variant` whose element type is `type`, made empty; false (nothing changed) when the variant
// has none of that type.
template <typename V, size_t I = 1>
bool selectAlternative(V &variant, qz::TypedArrayType type) {
    // Walks the alternatives at compile time, starting from 1 because index 0 is the empty one,
    // which has no TYPE. The constexpr test ends the recursion after the last index.
    if constexpr (I < std::variant_size_v<V>) {
        using A = std::variant_alternative_t<I, V>;
        if (A::TYPE == type) {
            variant.template emplace<I>();
            return true;
        }
        return selectAlternative<V, I + 1>(variant, type);
    } else {
        return false;
    }
}

// A variant that already holds a view keeps its element type, and that view's own conversion
// judges the script value. An empty variant first picks the alternative that matches the script
// array's type. Null and undefined empty the variant.
template <typename V>
bool variantFrom(const se::Value &v, V &out) {
    if (v.isNullOrUndefined()) {
        out = V{};
        return true;
    }
    if (!v.isObject()) return false;
    if (std::holds_alternative<std::monostate>(out)) {
        const qz::TypedArrayType type = typedArrayTypeOfObject(v.asObject());
        // An object that is no typed array, or whose type the variant lacks, is a success with an
        // empty variant, so the result alone does not show that data arrived.
        if (type == qz::TypedArrayType::NONE || !selectAlternative(out, type)) return true; // stays empty
    }
    return std::visit(
        [&v](auto &view) {
            // std::visit instantiates the lambda for each alternative, so the empty one needs a
            // branch to compile, though by this point it has been replaced or has returned.
            if constexpr (std::is_same_v<std::decay_t<decltype(view)>, std::monostate>) {
                return true;
            } else {
                return Conv<std::decay_t<decltype(view)>>::from(v, view);
            }
        },
        out);
}

// An empty variant and an empty view both reach script as undefined, so a zero-length array does
// not survive a round trip as an array.
template <typename V>
bool variantTo(const V &value, se::Value &out) {
    return std::visit(
        [&out](const auto &view) {
            if constexpr (std::is_same_v<std::decay_t<decltype(view)>, std::monostate>) {
                out.assignUndefined();
                return true;
            } else {
                if (view.empty()) {
                    out.assignUndefined();
                    return true;
                }
                return Conv<std::decay_t<decltype(view)>>::to(view, out);
            }
        },
        value);
}

} // namespace

bool Conv<qz::TypedArray>::from(const se::Value &v, qz::TypedArray &out) { return variantFrom(v, out); }
bool Conv<qz::TypedArray>::to(const qz::TypedArray &value, se::Value &out) { return variantTo(value, out); }
bool Conv<qz::IndexArray>::from(const se::Value &v, qz::IndexArray &out) { return variantFrom(v, out); }
bool Conv<qz::IndexArray>::to(const qz::IndexArray &value, se::Value &out) { return variantTo(value, out); }

} // namespace jsb::kit

namespace jsb::kit {

// Cuts script views of one class off from a native object while leaving views of other classes at
// that address alone. The class has to be compared because a struct and its first member can share
// an address. The script objects live on, without a native object behind them.
void detachViewsAs(void *native, se::ScriptClass *cls) {
    if (!native || !cls || !se::NativePtrToSeObjectMap::isValid()) return;
    // Gathered first, because erasing map entries while walking the range would invalidate its
    // iterators.
    std::vector<se::Object *> views;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->scriptClass() == cls) views.push_back(it->second);
    }
    for (se::Object *view : views) {
        // The map entry and the view's pointer are both cleared before the private object is
        // deleted, so neither is left pointing at freed memory. priv is read first, since
        // attaching null overwrites it.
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
    // The first element settles the type for the whole list: [1, 2] becomes integers, ["a", "b"]
    // strings. A first element of another kind fails and leaves out as it was.
    se::Value first;
    array->elementAt(0, &first);
    if (first.isBoolean()) {
        std::vector<bool> flags(length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            array->elementAt(i, &element);
            // std::vector<bool> packs its elements into bits, so the conversion needs a real bool
            // to write to. Starting from false each time keeps an element whose conversion writes
            // nothing from inheriting the previous flag.
            bool flag = false;
            Conv<bool>::from(element, flag);
            flags[i] = flag;
        }
        out = std::move(flags);
        return true;
    }
    if (first.isNumber()) {
        std::vector<int32_t> numbers;
        // out is replaced even when this fails, so a false result can come with an incomplete
        // list; the same holds for the strings below.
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
    return variantToScript(value, out);
}

bool Conv<qz::IPropertyValue>::from(const se::Value &v, qz::IPropertyValue &out) {
    if (v.isString()) {
        out = v.asString();
        return true;
    }
    uint32_t length = 0;
    // A value that is neither a string nor an array succeeds and leaves out untouched.
    if (!v.isObject() || !readArrayLength(v.asObject(), &length)) return true;
    std::vector<float> floats(length);
    se::Value element;
    for (uint32_t i = 0; i < length; ++i) {
        v.asObject()->elementAt(i, &element);
        // Elements that are not numbers count as 0 and keep their place: [1, "x", 3] gives 1, 0,
        // 3.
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
    // Reached when the variant holds neither floats nor text.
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
    // For a proxy the target is read in its place. Its reference is held until the last read
    // through object.
    se::Object *target = object->isProxy() ? se::Object::proxyTarget(object) : nullptr;
    if (target) object = target;
    std::vector<float> floats;
    bool ok = true;
    uint8_t *bytes = nullptr;
    size_t byteLength = 0;
    uint32_t length = 0;
    // The memory is taken as raw 32-bit floats, without converting elements: 12 bytes give 3
    // floats, and of 10 bytes the last 2 are left out. Plain arrays go to the next branch, where
    // each element is converted.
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
    // On failure out still changes, to an empty list of floats.
    out = std::move(floats);
    return ok;
}

bool Conv<qz::IPropertyEditorValue>::to(const qz::IPropertyEditorValue &value, se::Value &out) {
    return variantToScript(value, out);
}

bool Conv<qz::IDefineEditorValue>::from(const se::Value &v, qz::IDefineEditorValue &out) {
    // A value that is neither boolean nor string leaves out unchanged and still counts as success.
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
    // Read from a three-element array into a fresh tuple, so no element of an earlier value
    // lingers. The string's conversion alone decides the result; the two numbers start at 0 and
    // their conversions are not checked.
    qz::IPropertyHandleInfo fresh{std::string(), 0U, qz::gfx::Type{}};
    se::Value element;
    object->elementAt(0, &element);
    const bool ok = Conv<std::string>::from(element, std::get<0>(fresh));
    object->elementAt(1, &element);
    Conv<uint32_t>::from(element, std::get<1>(fresh));
    object->elementAt(2, &element);
    // Read as a plain number first and then cast, as the enum has no conversion of its own in use
    // here.
    uint32_t type = 0;
    Conv<uint32_t>::from(element, type);
    std::get<2>(fresh) = static_cast<qz::gfx::Type>(type);
    out = std::move(fresh);
    return ok;
}

bool Conv<qz::IPropertyHandleInfo>::to(const qz::IPropertyHandleInfo &value, se::Value &out) {
    se::Object *array = se::Object::newArray(3);
    if (!array) return false;
    // keep holds the array while its elements are set, which lets the creation reference go at
    // once. out takes hold of it before keep ends.
    se::Value keep(array, true);
    se::dropReference(array);
    array->setElementAt(0, se::Value(std::get<0>(value)));
    // A double represents each 32-bit unsigned value exactly, so the number reaches script
    // unrounded.
    array->setElementAt(1, se::Value(static_cast<double>(std::get<1>(value))));
    se::Value type;
    Conv<qz::gfx::Type>::to(std::get<2>(value), type);
    array->setElementAt(2, type);
    out.assignObject(array);
    return true;
}

} // namespace jsb::kit
