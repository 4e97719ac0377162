#include "bindings/jswrapper/v8/Object.h"

#include <unordered_set>

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/Class.h"
#include "bindings/jswrapper/v8/HotReads.h"
#include "bindings/jswrapper/v8/MappingUtils.h"
#include "bindings/jswrapper/v8/PrivateObject.h"
#include "bindings/jswrapper/v8/ScriptEngine.h"

namespace se {

namespace {

constexpr const char *kUnit = "bindings/jswrapper/v8/Object";
uint64_t g_finalized = 0;

v8::Local<v8::Context> currentContext() { return Object::isolate()->GetCurrentContext(); }

v8::Local<v8::String> makeName(std::string_view name, bool interned) {
    ScriptEngine *engine = ScriptEngine::instance();
    if (interned && engine) return engine->internName(name);
    v8::Local<v8::String> key;
    if (!v8::String::NewFromUtf8(Object::isolate(), name.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(name.size()))
             .ToLocal(&key)) {
        return {};
    }
    return key;
}

v8::Local<v8::Value> externalOf(void *data) { return internal::callbackDataValue(Object::isolate(), data); }

size_t elementWidth(Object::TypedArrayType type) {
    switch (type) {
        case Object::TypedArrayType::INT8:
        case Object::TypedArrayType::UINT8:
        case Object::TypedArrayType::UINT8_CLAMPED: return 1;
        case Object::TypedArrayType::INT16:
        case Object::TypedArrayType::UINT16: return 2;
        case Object::TypedArrayType::INT32:
        case Object::TypedArrayType::UINT32:
        case Object::TypedArrayType::FLOAT32: return 4;
        case Object::TypedArrayType::FLOAT64: return 8;
        case Object::TypedArrayType::NONE: return 0;
    }
    return 0;
}

v8::Local<v8::Object> makeTypedArray(Object::TypedArrayType type, v8::Local<v8::ArrayBuffer> buffer, size_t offset,
                                     size_t byteLength) {
    const size_t count = byteLength / elementWidth(type);
    switch (type) {
        case Object::TypedArrayType::INT8: return v8::Int8Array::New(buffer, offset, count);
        case Object::TypedArrayType::INT16: return v8::Int16Array::New(buffer, offset, count);
        case Object::TypedArrayType::INT32: return v8::Int32Array::New(buffer, offset, count);
        case Object::TypedArrayType::UINT8: return v8::Uint8Array::New(buffer, offset, count);
        case Object::TypedArrayType::UINT8_CLAMPED: return v8::Uint8ClampedArray::New(buffer, offset, count);
        case Object::TypedArrayType::UINT16: return v8::Uint16Array::New(buffer, offset, count);
        case Object::TypedArrayType::UINT32: return v8::Uint32Array::New(buffer, offset, count);
        case Object::TypedArrayType::FLOAT32: return v8::Float32Array::New(buffer, offset, count);
        case Object::TypedArrayType::FLOAT64: return v8::Float64Array::New(buffer, offset, count);
        case Object::TypedArrayType::NONE: break;
    }
    return {};
}

void freeNothing(void * /*contents*/, size_t /*length*/, void * /*userData*/) {}

} // namespace

v8::Isolate *Object::s_isolate = nullptr;
bool Object::s_isolateUsable = false;
uint32_t Object::s_generation = 0;

Object::Object() = default;

Object::~Object() {
    if (_tiedTo) _tiedTo->decRef();
    if (_rootCount > 0 && ownsHandle() && !_handle.IsEmpty()) makeWeak();
    delete _privateObject;
    _privateObject = nullptr;
    if (ownsHandle() && !_handle.IsEmpty()) {
        _handle.ClearWeak();
        _handle.Reset();
    } else {
        forgetHandle();
    }
}

// Drops the handle's slot without telling V8: used when its isolate is gone, so nothing of it may be touched.
void Object::forgetHandle() {
    _handle.~Persistent();
    new (&_handle) v8::Persistent<v8::Object>();
}

void Object::setIsolate(v8::Isolate *isolate, uint32_t generation) {
    s_isolate = isolate;
    s_isolateUsable = isolate != nullptr;
    if (isolate) s_generation = generation;
}

uint64_t Object::finalizedCount() { return g_finalized; }

void Object::makeWeak() {
    if (_notify) {
        _handle.SetWeak(this, weakFirstPass, v8::WeakCallbackType::kParameter);
    } else {
        _handle.SetWeak();
    }
}

// V8 allows only the reset of the handle in the first pass; the finalizer runs in the second.
void Object::weakFirstPass(const v8::WeakCallbackInfo<Object> &info) {
    Object *self = info.GetParameter();
    self->_handle.Reset();
    info.SetSecondPassCallback(weakSecondPass);
}

void Object::weakSecondPass(const v8::WeakCallbackInfo<Object> &info) {
    Object *self = info.GetParameter();
    if (self->_collectedCallback) self->_collectedCallback(self->_owner);
}

void Object::runFinalizer() {
    if (_finalizeCallback) {
        ++g_finalized;
        _finalizeCallback(this);
    } else if (_class && _class->finalizer()) {
        ++g_finalized;
        _class->finalizer()(this);
    }
}

void Object::onCollected(Object *object) {
    if (object->_unmapOnCollect && object->_nativePointer && NativePtrToSeObjectMap::isValid()) {
        NativePtrToSeObjectMap::eraseEntry(object->_nativePointer, object);
    }
    object->runFinalizer();
    object->decRef();
}

Object *Object::wrapHandle(ScriptClass *cls, v8::Local<v8::Object> object) {
    auto *o = new Object();
    o->_class = cls;
    o->_generation = s_generation;
    o->_handle.Reset(s_isolate, object);
    o->_owner = o;
    o->_notify = cls != nullptr;
    o->_collectedCallback = onCollected;
    o->makeWeak();
    return o;
}

// The operations below take their handle before anything else in their handle scope: an object that only a weak
// handle holds (a plain object or array being filled) could otherwise be collected by the allocation of a name
// or a value, and its handle read empty halfway through the operation.
v8::Local<v8::Object> Object::handle() const {
    if (!isLive()) return {};
    return v8::Local<v8::Object>::New(s_isolate, _handle);
}

int Object::identityHash() const {
    v8::HandleScope scope(s_isolate);
    const v8::Local<v8::Object> object = handle();
    return object.IsEmpty() ? 0 : object->GetIdentityHash();
}

bool Object::isSameScriptObject(const Object *other) const {
    v8::HandleScope scope(s_isolate);
    return other != nullptr && handle() == other->handle();
}

Object *Object::newPlainObject() {
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    return wrapHandle(nullptr, v8::Object::New(s_isolate));
}

Object *Object::newArray(uint32_t length) {
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    return wrapHandle(nullptr, v8::Array::New(s_isolate, static_cast<int>(length)));
}

Object *Object::newInstanceOfClass(ScriptClass *cls) {
    if (!s_isolateUsable || !cls) return nullptr;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::FunctionTemplate> tmpl = cls->functionTemplate();
    if (tmpl.IsEmpty()) return nullptr;
    v8::Local<v8::Object> instance;
    if (!tmpl->InstanceTemplate()->NewInstance(currentContext()).ToLocal(&instance)) return nullptr;
    instance->SetAlignedPointerInInternalField(0, nullptr);
    return wrapHandle(cls, instance);
}

Object *Object::newArrayBuffer(const void *data, size_t byteLength) {
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(s_isolate, byteLength);
    if (data && byteLength > 0) memcpy(buffer->Data(), data, byteLength);
    return wrapHandle(nullptr, buffer);
}

Object *Object::newExternalArrayBuffer(void *contents, size_t byteLength, BufferFreeCallback freeCallback,
                                       void *userData) {
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    std::unique_ptr<v8::BackingStore> store =
        v8::ArrayBuffer::NewBackingStore(contents, byteLength, freeCallback ? freeCallback : freeNothing, userData);
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(s_isolate, std::move(store));
    if (buffer.IsEmpty()) return nullptr;
    return wrapHandle(nullptr, buffer);
}

Object *Object::createTypedArray(TypedArrayType type, const void *data, size_t byteLength) {
    if (type == TypedArrayType::NONE) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E,
                             "Don't pass se::Object::TypedArrayType::NONE to createTypedArray API!");
        return nullptr;
    }
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(s_isolate, byteLength);
    if (data && byteLength > 0) memcpy(buffer->Data(), data, byteLength);
    v8::Local<v8::Object> array = makeTypedArray(type, buffer, 0, byteLength);
    if (array.IsEmpty()) return nullptr;
    return wrapHandle(nullptr, array);
}

Object *Object::createTypedArrayOverBuffer(TypedArrayType type, Object *arrayBuffer, size_t byteOffset,
                                           size_t byteLength) {
    if (type == TypedArrayType::NONE) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E,
                             "Don't pass se::Object::TypedArrayType::NONE to createTypedArray API!");
        return nullptr;
    }
    if (!s_isolateUsable || !arrayBuffer) return nullptr;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> handle = arrayBuffer->handle();
    if (handle.IsEmpty() || !handle->IsArrayBuffer()) return nullptr;
    v8::Local<v8::Object> array = makeTypedArray(type, handle.As<v8::ArrayBuffer>(), byteOffset, byteLength);
    if (array.IsEmpty()) return nullptr;
    return wrapHandle(nullptr, array);
}

Object *Object::proxyTarget(Object *proxy) {
    if (!proxy || !proxy->isProxy()) return nullptr;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Value> target = proxy->handle().As<v8::Proxy>()->GetTarget();
    if (!target->IsObject()) return nullptr;
    return wrapHandle(nullptr, target.As<v8::Object>());
}

Object *Object::parseJson(const std::string &json) {
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::String> text;
    if (!v8::String::NewFromUtf8(s_isolate, json.data(), v8::NewStringType::kNormal, static_cast<int>(json.size()))
             .ToLocal(&text)) {
        return nullptr;
    }
    v8::TryCatch tryCatch(s_isolate);
    v8::Local<v8::Value> parsed;
    if (!v8::JSON::Parse(currentContext(), text).ToLocal(&parsed) || !parsed->IsObject()) return nullptr;
    return wrapHandle(nullptr, parsed.As<v8::Object>());
}

Object *Object::parseJsonUtf16(std::u16string &&json) {
    if (!s_isolateUsable) return nullptr;
    v8::HandleScope scope(s_isolate);
    auto *resource = new internal::ExternalStringResource(std::move(json));
    v8::Local<v8::String> text;
    if (!v8::String::NewExternalTwoByte(s_isolate, resource).ToLocal(&text)) {
        delete resource;
        return nullptr;
    }
    v8::TryCatch tryCatch(s_isolate);
    v8::Local<v8::Value> parsed;
    if (!v8::JSON::Parse(currentContext(), text).ToLocal(&parsed) || !parsed->IsObject()) return nullptr;
    return wrapHandle(nullptr, parsed.As<v8::Object>());
}

bool Object::parseJsonValue(const char16_t *text, size_t length, Value *out) {
    if (!s_isolateUsable || length > static_cast<size_t>(v8::String::kMaxLength)) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::String> source;
    if (!v8::String::NewFromTwoByte(s_isolate, reinterpret_cast<const uint16_t *>(text), v8::NewStringType::kNormal,
                                    static_cast<int>(length))
             .ToLocal(&source)) {
        return false;
    }
    v8::TryCatch tryCatch(s_isolate);
    v8::Local<v8::Value> parsed;
    if (!v8::JSON::Parse(currentContext(), source).ToLocal(&parsed)) return false;
    internal::jsToSeValue(s_isolate, parsed, out);
    return true;
}

bool Object::readProperty(std::string_view name, Value *out, bool useInternedName) const {
    out->assignUndefined();
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    v8::Local<v8::String> key = makeName(name, useInternedName);
    if (key.IsEmpty()) return false;
    v8::Local<v8::Context> context = currentContext();
    if (!self->Has(context, key).FromMaybe(false)) return false;
    v8::Local<v8::Value> value;
    if (!self->Get(context, key).ToLocal(&value)) return false;
    internal::jsToSeValue(s_isolate, value, out);
    return true;
}

namespace {

// The script strings of names given as literals, found by the text's address. The text is compared too, so that
// a caller's buffer reused at the same address for another name never reads the wrong property. Slots of an
// earlier isolate are forgotten, never reset. Four ways a set: the names a call reads together (a record's
// fields) must not keep replacing each other in one slot.
constexpr size_t kLiteralWays = 4;
constexpr size_t kLiteralSets = 64;
struct LiteralName {
    const char *text{nullptr};
    std::string copy;
    uint32_t generation{0};
    v8::Persistent<v8::String> name; // not reset by its destructor
};
struct LiteralSet {
    LiteralName ways[kLiteralWays];
    uint32_t nextVictim{0};
};
LiteralSet g_literalNames[kLiteralSets];

v8::Local<v8::String> literalName(v8::Isolate *isolate, const char *text) {
    // Literals are not aligned: short names sit a few bytes apart ("x", "y", "z", "w"), so every bit of the
    // address counts.
    const auto address = reinterpret_cast<uintptr_t>(text);
    LiteralSet &set = g_literalNames[((address * 0x9E3779B97F4A7C15ULL) >> 58) & (kLiteralSets - 1)];
    const uint32_t generation = Object::currentGeneration();
    LiteralName *free = nullptr;
    for (LiteralName &slot : set.ways) {
        const bool current = slot.text != nullptr && slot.generation == generation;
        if (current && slot.text == text && slot.copy == text) return v8::Local<v8::String>::New(isolate, slot.name);
        if (!current && free == nullptr) free = &slot;
    }
    v8::Local<v8::String> name = makeName(text, true);
    if (name.IsEmpty()) return name;
    LiteralName &slot = free ? *free : set.ways[set.nextVictim++ % kLiteralWays];
    if (slot.text == nullptr || slot.generation != generation) new (&slot.name) v8::Persistent<v8::String>();
    slot.name.Reset(isolate, name);
    slot.text = text;
    slot.copy = text;
    slot.generation = generation;
    return name;
}

} // namespace

uint32_t readPresentProperties(const Object *object, const char *const *names, size_t count, Value *out) {
    count = count < 32 ? count : 32;
    for (size_t i = 0; i < count; ++i) out[i].assignUndefined();
    v8::Isolate *isolate = Object::isolate();
    if (object == nullptr || object->isEmpty() || isolate == nullptr) return 0;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Object> self = object->handle();
    if (self.IsEmpty()) return 0;
    v8::Local<v8::Context> context = currentContext();
    uint32_t present = 0;
    for (size_t i = 0; i < count; ++i) {
        v8::Local<v8::String> key = literalName(isolate, names[i]);
        v8::Local<v8::Value> value;
        if (key.IsEmpty() || !self->Get(context, key).ToLocal(&value) || value->IsNullOrUndefined()) continue;
        internal::collectArgument(isolate, value, out[i]);
        present |= 1U << i;
    }
    return present;
}

bool readPresentProperty(const Object *object, const char *name, Value *out) {
    return readPresentProperties(object, &name, 1, out) != 0;
}

bool Object::writeProperty(std::string_view name, const Value &value) {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    v8::Local<v8::String> key = makeName(name, true);
    if (key.IsEmpty()) return false;
    v8::Local<v8::Value> jsValue;
    internal::seToJsValue(s_isolate, value, &jsValue);
    return self->Set(currentContext(), key, jsValue).FromMaybe(false);
}

namespace {
// The hidden property of a function that holds what its definer declares it takes and gives.
v8::Local<v8::Private> declaredKey(v8::Isolate *isolate) {
    return v8::Private::ForApi(isolate, v8::String::NewFromUtf8Literal(isolate, "se::declared"));
}
void keepDeclared(v8::Local<v8::Context> context, v8::Local<v8::Function> function, const void *declared) {
    if (!declared || function.IsEmpty()) return;
    v8::Isolate *isolate = context->GetIsolate();
    function->SetPrivate(context, declaredKey(isolate), v8::External::New(isolate, const_cast<void *>(declared)))
        .FromMaybe(false);
}
} // namespace

const void *Object::declaredOf(v8::Local<v8::Value> function) {
    if (function.IsEmpty() || !function->IsFunction() || !s_isolate) return nullptr;
    v8::Local<v8::Value> kept;
    if (!function.As<v8::Function>()->GetPrivate(currentContext(), declaredKey(s_isolate)).ToLocal(&kept) ||
        !kept->IsExternal()) {
        return nullptr;
    }
    return kept.As<v8::External>()->Value();
}

bool Object::attachFunction(const char *name, v8::FunctionCallback callback, void *data, const void *declared) {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    v8::Local<v8::String> key = makeName(name, false);
    if (key.IsEmpty()) return false;
    v8::Local<v8::Context> context = currentContext();
    v8::Local<v8::Function> fn;
    if (!v8::Function::New(context, callback, data ? v8::Local<v8::Value>(externalOf(data)) : v8::Local<v8::Value>())
             .ToLocal(&fn)) {
        return false;
    }
    fn->SetName(key);
    keepDeclared(context, fn, declared);
    return self->Set(context, key, fn).FromMaybe(false);
}

bool Object::attachAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter, void *data,
                            const void *declared) {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    v8::Local<v8::String> key = makeName(name, false);
    if (key.IsEmpty()) return false;
    v8::Local<v8::Context> context = currentContext();
    v8::Local<v8::Value> external = data ? v8::Local<v8::Value>(externalOf(data)) : v8::Local<v8::Value>();
    v8::Local<v8::Function> get;
    v8::Local<v8::Function> set;
    if (getter && !v8::Function::New(context, getter, external).ToLocal(&get)) return false;
    if (setter && !v8::Function::New(context, setter, external).ToLocal(&set)) return false;
    keepDeclared(context, get.IsEmpty() ? set : get, declared);
    if (!get.IsEmpty()) {
        self->SetAccessorProperty(key, get, set);
        return true;
    }
    // A setter alone: V8 takes no accessor pair without a getter, so the missing half is written as undefined
    // (reading gives undefined).
    v8::PropertyDescriptor descriptor(v8::Undefined(s_isolate), set.IsEmpty() ? v8::Local<v8::Value>(v8::Undefined(s_isolate))
                                                                             : v8::Local<v8::Value>(set));
    descriptor.set_enumerable(true);
    descriptor.set_configurable(true);
    return self->DefineProperty(context, key, descriptor).FromMaybe(false);
}

bool Object::ownPropertyNames(std::vector<std::string> *out) const {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Context> context = currentContext();
    v8::Local<v8::Array> names;
    if (!handle()->GetOwnPropertyNames(context).ToLocal(&names)) return false;
    for (uint32_t i = 0; i < names->Length(); ++i) {
        v8::Local<v8::Value> key;
        if (!names->Get(context, i).ToLocal(&key)) {
            out->clear();
            return false;
        }
        if (key->IsString()) {
            internal::utf8Of(s_isolate, key.As<v8::String>(), &out->emplace_back());
        } else if (key->IsNumber()) {
            char buffer[16];
            snprintf(buffer, sizeof(buffer), "%d", key->Int32Value(context).FromMaybe(0));
            out->emplace_back(buffer);
        }
    }
    return true;
}

bool Object::elementAt(uint32_t index, Value *out) const {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Value> value;
    if (!handle()->Get(currentContext(), index).ToLocal(&value)) return false;
    internal::jsToSeValue(s_isolate, value, out);
    return true;
}

bool Object::setElementAt(uint32_t index, const Value &value) {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    v8::Local<v8::Value> jsValue;
    internal::seToJsValue(s_isolate, value, &jsValue);
    return self->Set(currentContext(), index, jsValue).FromMaybe(false);
}

bool Object::arrayLength(uint32_t *out) const {
    *out = 0;
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    if (!self->IsArray()) return false;
    *out = self.As<v8::Array>()->Length();
    return true;
}

bool Object::arrayBufferData(uint8_t **data, size_t *byteLength) const {
    *data = nullptr;
    if (byteLength) *byteLength = 0;
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    if (!self->IsArrayBuffer()) return false;
    auto buffer = self.As<v8::ArrayBuffer>();
    *data = static_cast<uint8_t *>(buffer->Data());
    if (byteLength) *byteLength = buffer->ByteLength();
    return true;
}

bool Object::typedArrayData(uint8_t **data, size_t *byteLength) const { return viewData(true, data, byteLength); }

bool Object::arrayBufferViewData(uint8_t **data, size_t *byteLength) const {
    return viewData(false, data, byteLength);
}

bool Object::viewData(bool typedArraysOnly, uint8_t **data, size_t *byteLength) const {
    *data = nullptr;
    if (byteLength) *byteLength = 0;
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    if (typedArraysOnly ? !self->IsTypedArray() : !self->IsArrayBufferView()) return false;
    auto view = self.As<v8::ArrayBufferView>();
    // A view of a detached buffer has no data and offset 0: null.
    *data = static_cast<uint8_t *>(view->Buffer()->Data()) + view->ByteOffset();
    if (byteLength) *byteLength = view->ByteLength();
    return true;
}

Object::TypedArrayType Object::typedArrayType() const {
    if (!isLive()) return TypedArrayType::NONE;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    if (self->IsFloat32Array()) return TypedArrayType::FLOAT32;
    if (self->IsUint32Array()) return TypedArrayType::UINT32;
    if (self->IsUint16Array()) return TypedArrayType::UINT16;
    if (self->IsUint8Array()) return TypedArrayType::UINT8;
    if (self->IsUint8ClampedArray()) return TypedArrayType::UINT8_CLAMPED;
    if (self->IsInt32Array()) return TypedArrayType::INT32;
    if (self->IsInt16Array()) return TypedArrayType::INT16;
    if (self->IsInt8Array()) return TypedArrayType::INT8;
    if (self->IsFloat64Array()) return TypedArrayType::FLOAT64;
    return TypedArrayType::NONE;
}

#define SE_OBJECT_TEST(method, test)              \
    bool Object::method() const {                 \
        if (!isLive()) return false;              \
        v8::HandleScope scope(s_isolate);         \
        return handle()->test();                  \
    }
SE_OBJECT_TEST(isArray, IsArray)
SE_OBJECT_TEST(isArrayBuffer, IsArrayBuffer)
SE_OBJECT_TEST(isTypedArray, IsTypedArray)
SE_OBJECT_TEST(isArrayBufferView, IsArrayBufferView)
SE_OBJECT_TEST(isCallable, IsCallable)
SE_OBJECT_TEST(isProxy, IsProxy)
#undef SE_OBJECT_TEST

bool Object::invoke(Object *receiver, const ValueArray &args, Value *result) const {
    if (!isLive()) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> self = handle();
    constexpr size_t kFixedArgs = 10;
    v8::Local<v8::Value> fixed[kFixedArgs];
    std::vector<v8::Local<v8::Value>> heap;
    v8::Local<v8::Value> *argv = fixed;
    if (args.size() > kFixedArgs) {
        heap.resize(args.size());
        argv = heap.data();
    }
    internal::seToJsArgs(s_isolate, args, argv);
    v8::Local<v8::Value> thiz = v8::Undefined(s_isolate);
    if (receiver) {
        v8::Local<v8::Object> r = receiver->handle();
        if (r.IsEmpty()) return false;
        thiz = r;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        if (argv[i].IsEmpty()) return false;
    }
    ScriptEngine *engine = ScriptEngine::instance();
    v8::Local<v8::Context> context = engine ? engine->context() : currentContext();
    v8::MaybeLocal<v8::Value> maybe;
    if (self->IsFunction()) {
        maybe = self.As<v8::Function>()->Call(context, thiz, static_cast<int>(args.size()), argv);
    } else {
        maybe = self->CallAsFunction(context, thiz, static_cast<int>(args.size()), argv);
    }
    v8::Local<v8::Value> value;
    if (maybe.ToLocal(&value)) {
        if (result) internal::jsToSeValue(s_isolate, value, result);
        return true;
    }
    if (!ScriptEngine::isTerminationRequested()) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, " (%s, %d): Invoking function (%p) failed!",
                             kUnit, __LINE__, static_cast<const void *>(this));
    }
    return false;
}

bool Object::keepAliveWith(Object *owner, Object *target) {
    ScriptEngine *engine = ScriptEngine::instance();
    if (!engine || !engine->globalObject() || !owner || !target) return false;
    Value jsb;
    if (!engine->globalObject()->readPropertyByText("jsb", &jsb) || !jsb.isObject()) return false;
    Value registerRef;
    if (!jsb.asObject()->readPropertyByText("registerNativeRef", &registerRef) || !registerRef.isObject()) {
        return false;
    }
    ValueArray args;
    args.emplace_back(owner, false);
    args.emplace_back(target, false);
    registerRef.asObject()->invoke(engine->globalObject(), args, nullptr);
    return true;
}

bool Object::tieLifetime(Object *owner, Object *target) {
    if (!owner || !target || !s_isolateUsable) return false;
    v8::HandleScope scope(s_isolate);
    v8::Local<v8::Object> ownerHandle = owner->handle();
    v8::Local<v8::Object> targetHandle = target->handle();
    if (ownerHandle.IsEmpty() || targetHandle.IsEmpty()) return false;
    v8::Local<v8::String> name = v8::String::NewFromUtf8Literal(s_isolate, "jsb.keepAlive");
    if (!ownerHandle->SetPrivate(currentContext(), v8::Private::ForApi(s_isolate, name), targetHandle).FromMaybe(false)) {
        return false;
    }
    target->incRef();
    if (owner->_tiedTo) owner->_tiedTo->decRef();
    owner->_tiedTo = target;
    return true;
}

namespace {
// The set of what an owner keeps, under a hidden property of its script object; made on first use.
v8::Local<v8::Set> keptSet(v8::Isolate *isolate, v8::Local<v8::Object> owner, bool make) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Private> key =
        v8::Private::ForApi(isolate, v8::String::NewFromUtf8Literal(isolate, "jsb.keptObjects"));
    v8::Local<v8::Value> held;
    if (owner->GetPrivate(context, key).ToLocal(&held) && held->IsSet()) return held.As<v8::Set>();
    if (!make) return {};
    v8::Local<v8::Set> set = v8::Set::New(isolate);
    if (!owner->SetPrivate(context, key, set).FromMaybe(false)) return {};
    return set;
}
// Runs `change` on the set of what `owner` keeps alive (made first when `make`) with `target`'s handle; false when
// either object has no handle or the engine is gone.
template <typename Change>
bool changeKept(Object *owner, Object *target, bool make, Change change) {
    if (!owner || !target || !Object::isolateUsable()) return false;
    v8::HandleScope scope(Object::isolate());
    v8::Local<v8::Object> ownerHandle = owner->handle();
    v8::Local<v8::Object> targetHandle = target->handle();
    if (ownerHandle.IsEmpty() || targetHandle.IsEmpty()) return false;
    v8::Local<v8::Set> set = keptSet(Object::isolate(), ownerHandle, make);
    return !set.IsEmpty() && change(set, targetHandle);
}
} // namespace

bool Object::keepAlive(Object *owner, Object *target) {
    return changeKept(owner, target, true, [](v8::Local<v8::Set> set, v8::Local<v8::Object> kept) {
        return !set->Add(currentContext(), kept).IsEmpty();
    });
}

bool Object::releaseKept(Object *owner, Object *target) {
    return changeKept(owner, target, false, [](v8::Local<v8::Set> set, v8::Local<v8::Object> kept) {
        return set->Delete(currentContext(), kept).FromMaybe(false);
    });
}

void Object::addRoot() {
    if (_rootCount > 0) {
        ++_rootCount;
        return;
    }
    if (ownsHandle() && !_handle.IsEmpty()) _handle.ClearWeak();
    _strongCount = 1;
    _rootCount = 1;
}

void Object::removeRoot() {
    if (_rootCount == 0) return;
    if (--_rootCount == 0) {
        _strongCount = 0;
        if (ownsHandle() && !_handle.IsEmpty()) makeWeak();
    }
}

void Object::retire(const char *reason) {
    if (_nativePointer && NativePtrToSeObjectMap::isValid()) NativePtrToSeObjectMap::eraseEntry(_nativePointer, this);
    _privateObject = nullptr;
    _nativePointer = nullptr;
    _retiredReason = reason;
}

// Kept beside the hidden property, which would have to be read through the script engine: reading it allocates,
// and so may collect, and a collection may erase entries of the wrapper map a caller is walking and delete the
// wrappers it holds. Once this object is found dead (its handle reset by the collector) it is tied to nothing.
Object *Object::tiedOwner() const { return isLive() ? _tiedTo : nullptr; }

void Object::attachPrivateObject(PrivateObjectBase *privateObject) {
    if (isLive()) {
        v8::HandleScope scope(s_isolate);
        v8::Local<v8::Object> self = handle();
        if (internal::hasOneInternalField(self)) {
            internal::setFirstField(self, this);
            _handle.SetWrapperClassId(kWrapperClassId);
        }
    }
    _privateObject = privateObject;
    if (privateObject) {
        _nativePointer = privateObject->rawPointer();
        NativePtrToSeObjectMap::emplace(_nativePointer, this);
    } else {
        _nativePointer = nullptr;
    }
}

void Object::followRetargetedNative() {
    void *native = _privateObject ? _privateObject->rawPointer() : nullptr;
    if (native == _nativePointer) return;
    if (_nativePointer && native) {
        NativePtrToSeObjectMap::retarget(_nativePointer, native, this);
    } else if (_nativePointer) {
        NativePtrToSeObjectMap::eraseEntry(_nativePointer, this);
    } else {
        NativePtrToSeObjectMap::emplace(native, this);
    }
    _nativePointer = native;
}

namespace {
class CleanupVisitor final : public v8::PersistentHandleVisitor {
public:
    explicit CleanupVisitor(v8::Isolate *isolate) : _isolate(isolate) {}
    void VisitPersistentHandle(v8::Persistent<v8::Value> *value, uint16_t classId) override {
        if (classId != Object::kWrapperClassId) return;
        v8::Local<v8::Value> local = v8::Local<v8::Value>::New(_isolate, *value);
        if (local.IsEmpty() || !local->IsObject()) return;
        Object *linked = internal::linkedObjectOf(local.As<v8::Object>());
        // Each object is finalized once, however many handles lead to it. Objects whose native object was taken
        // away (a view of a deleted native object) are gathered too: only their own reference is left to drop.
        if (linked && seen.insert(linked).second) found.push_back(linked);
    }
    std::vector<Object *> found;
    std::unordered_set<Object *> seen;

private:
    v8::Isolate *_isolate;
};
} // namespace

void Object::cleanupVisit() {
    if (!s_isolateUsable) return;
    v8::HandleScope scope(s_isolate);
    // Gather first: finalizers may dispose of handles, which must not happen while V8 walks them.
    CleanupVisitor visitor(s_isolate);
    s_isolate->VisitHandlesWithClassIds(&visitor);
    // Ties go first: every object is then down to its own reference, whichever order the objects come in.
    for (Object *object : visitor.found) {
        if (Object *tied = std::exchange(object->_tiedTo, nullptr)) tied->decRef();
    }
    for (Object *object : visitor.found) {
        if (!object->_nativePointer) {
            object->decRef();
            continue;
        }
        if (NativePtrToSeObjectMap::isValid()) {
            NativePtrToSeObjectMap::eraseEntry(object->_nativePointer, object);
        }
        object->runFinalizer();
        if (object->getRefCount() != 1) {
            QZ_LOGW("se::Object (%p) reference count (%u) is not 1", static_cast<void *>(object),
                    object->getRefCount());
        }
        object->decRef();
    }
}

ScopedObjectRoot::ScopedObjectRoot(Object *object) : _object(object) {
    if (_object) _object->addRoot();
}

ScopedObjectRoot::~ScopedObjectRoot() {
    if (_object) {
        _object->removeRoot();
        _object->decRef();
    }
}

void newRootedExternalArrayBuffer(Object **slot, void *memory, uint32_t byteLength) {
    if (!Object::isolateUsable()) return; // no virtual machine: the slot stays empty and script gets null
    Object *buffer = Object::newExternalArrayBuffer(memory, byteLength, freeNothing, nullptr);
    if (!buffer) return;
    *slot = buffer;
    buffer->addRoot();
}

void releaseRootedObject(Object **slot) {
    Object *object = *slot;
    if (!object) return;
    // The memory belongs to the owner that is letting go: detach so that no later script access reaches it.
    if (Object::isolateUsable()) {
        v8::HandleScope scope(Object::isolate());
        v8::Local<v8::Object> handle = object->handle();
        if (!handle.IsEmpty() && handle->IsArrayBuffer()) {
            auto buffer = handle.As<v8::ArrayBuffer>();
            if (buffer->IsDetachable()) buffer->Detach();
        }
    }
    object->removeRoot();
    object->decRef();
    *slot = nullptr;
}

void WeakObjectRef::watch(Object *object) {
    if (_handle || !object || !Object::isolateUsable()) return;
    v8::HandleScope scope(Object::isolate());
    v8::Local<v8::Object> handle = object->handle();
    if (handle.IsEmpty()) return;
    _object = object;
    _handle = new v8::Global<v8::Object>(Object::isolate(), handle);
    _handle->SetWeak();
    _generation = Object::currentGeneration();
}

WeakObjectRef::~WeakObjectRef() {
    if (!_handle) return;
    if (Object::isolateUsable() && _generation == Object::currentGeneration()) {
        delete _handle;
    } else {
        // Its isolate is gone: the slot must not be handed back to it.
        ::operator delete(static_cast<void *>(_handle));
    }
}

Object *WeakObjectRef::get() const {
    if (!_handle || !Object::isolateUsable() || _generation != Object::currentGeneration() || _handle->IsEmpty()) return nullptr;
    return _object;
}

} // namespace se
