/*
 * Holds a script value on the native side as a type tag plus a union, and converts such values
 * from and to V8 handles. A string owns a text block from the pool; an object holds one counted
 * reference and, if asked for, a root as well. The assign functions read the current tag to decide
 * what to drop, so tag, union and root flag have to change together. Values from script become
 * text, through a small cache for short strings, or an Object linked to the script object; on the
 * way back an object without a live handle becomes undefined.
 */
#include "bindings/jswrapper/v8/Value.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/Log.h"
#include "base/SmallBlockPool.h"
#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/HotReads.h"
#include "bindings/jswrapper/v8/Object.h"

namespace se {

const Value Value::Undefined;
// The cast selects the Object constructor, which turns a null pointer into the Null type; a bare
// nullptr would fit the const char constructor too.
const Value Value::Null(static_cast<Object *>(nullptr));
ValueArray EmptyValueArray;

namespace {

// Seventeen significant digits are enough to read the same double back, at the price of longer
// text than script prints: 0.1 gives 0.10000000000000001, while 5 gives 5.
std::string printNumber(double d) {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%.17g", d);
    return buffer;
}

// Shared by the whole process and counted down once per logged warning, so a busy binding cannot
// flood the log.
int32_t g_bigIntWarningsLeft = 100;

} // namespace

// The constructors go through the default one first, because the assign functions look at the
// present type to decide what to release.
Value::Value(bool v) : Value() { assignBoolean(v); }
Value::Value(int32_t v) : Value() { assignDouble(static_cast<double>(v)); }
Value::Value(uint32_t v) : Value() { assignDouble(static_cast<double>(v)); }
Value::Value(uint16_t v) : Value() { assignDouble(static_cast<double>(v)); }
Value::Value(float v) : Value() { assignDouble(static_cast<double>(v)); }
Value::Value(double v) : Value() { assignDouble(v); }
// Kept as a big integer rather than a number, since a double cannot hold every 64-bit integer; the
// narrower integer types above fit a double exactly.
Value::Value(int64_t v) : Value() { assignInt64(v); }
Value::Value(const std::string &v) : Value() { assignString(v); }
Value::Value(const char *v) : Value() { assignText(v); }
Value::Value(Object *object, bool autoRootUnroot) : Value() {
    if (object) {
        assignObject(object, autoRootUnroot);
    } else {
        _type = Type::Null;
    }
}
Value::Value(const ScopedObjectRoot &holder, bool autoRootUnroot) : Value(holder.get(), autoRootUnroot) {}

Value::Value(const Value &other) : Value() { copyFrom(other); }
Value::Value(Value &&other) noexcept : Value() { moveFrom(std::move(other)); }


Value &Value::operator=(const Value &other) {
    if (this != &other) copyFrom(other);
    return *this;
}

Value &Value::operator=(Value &&other) noexcept {
    // Without this check a self-move would release the very payload it is about to take.
    if (this != &other) {
        // moveFrom overwrites the union blindly, so the old text or reference has to be dropped
        // before it or it would leak.
        release();
        moveFrom(std::move(other));
    }
    return *this;
}

// Going through the assign functions gives the copy its own text block, or its own reference and
// root, so either value can be released without touching the other.
void Value::copyFrom(const Value &other) {
    switch (other._type) {
        case Type::Undefined: assignUndefined(); break;
        case Type::Null: assignNull(); break;
        case Type::Number: assignDouble(other._u._number); break;
        case Type::Boolean: assignBoolean(other._u._boolean); break;
        case Type::String: assignString(*other._u._string); break;
        case Type::Object: assignObject(other._u._object, other._autoRootUnroot); break;
        case Type::BigInt: assignInt64(other._u._bigInt); break;
    }
}

// Takes the payload; the source becomes undefined without dropping anything. The destination is empty.
void Value::moveFrom(Value &&other) {
    // The reference and the root change owner without any count changing. The source must lose its
    // type below, or both values would later drop the same payload.
    _u = other._u;
    _type = other._type;
    _autoRootUnroot = other._autoRootUnroot;
    other._u._bigInt = 0;
    other._type = Type::Undefined;
    other._autoRootUnroot = false;
}

namespace {
// A value's text lives in a small block of the pool: one is made and dropped for every string argument.
std::string *newText() { return new (qz::SmallBlockPool::allocate(sizeof(std::string))) std::string(); }
// The string was built by placement new in a pool block, so its destructor is called by hand and
// the block goes back with the size it was taken with; a plain delete would hand it to the wrong
// allocator.
void deleteText(std::string *text) {
    text->~basic_string();
    qz::SmallBlockPool::deallocate(text, sizeof(std::string));
}
} // namespace

void Value::releaseResource() { release(); }

void Value::dropResource(Type type, void *payload, bool autoRootUnroot) {
    if (type == Type::String) {
        deleteText(static_cast<std::string *>(payload));
    } else if (type == Type::Object) {
        auto *object = static_cast<Object *>(payload);
        // The root goes before the reference, which may be the last one keeping the object alive.
        if (autoRootUnroot) object->removeRoot();
        object->decRef();
    }
}

void Value::release() {
    // The union is read as a pointer whatever the type is; dropResource casts it back for strings
    // and objects and ignores it for the rest.
    dropResource(_type, _u._string, _autoRootUnroot);
    _u._bigInt = 0;
    _type = Type::Undefined;
    _autoRootUnroot = false;
}

void Value::resetToType(Type type) {
    // An unchanged type keeps its payload, so assigning a string over a string reuses the text
    // block. After a change, only a string gets its payload here; for other types the caller fills
    // the union.
    if (_type == type) return;
    release();
    _type = type;
    if (type == Type::String) _u._string = newText();
}


void Value::assignNull() {
    release();
    _type = Type::Null;
}

void Value::assignBoolean(bool v) {
    resetToType(Type::Boolean);
    _u._bigInt = 0;
    _u._boolean = v;
}


void Value::assignInt64(int64_t v) {
    resetToType(Type::BigInt);
    _u._bigInt = v;
}

void Value::assignString(const std::string &v) {
    if (_type == Type::String && _u._string == &v) return;
    resetToType(Type::String);
    *_u._string = v;
}

void Value::assignString(std::string &&v) {
    // Moving a std::string onto itself may leave it with other contents, so the value's own text
    // is turned away.
    if (_type == Type::String && _u._string == &v) return;
    resetToType(Type::String);
    *_u._string = std::move(v);
}

void Value::assignText(const char *v) {
    // A null pointer becomes Null, whereas an empty C string becomes an empty String.
    if (v == nullptr) {
        assignNull();
        return;
    }
    resetToType(Type::String);
    _u._string->assign(v);
}

void Value::assignObject(Object *object, bool autoRootUnroot) {
    if (object == nullptr) {
        if (_type != Type::Null) assignNull();
        return;
    }
    // Text has no tie to the incoming object and can go at once; the tag is reset so that the
    // steps below do not take the freed pointer for a payload.
    if (_type == Type::String) {
        deleteText(_u._string);
        _u._bigInt = 0;
        _type = Type::Undefined;
    }
    // The same object again: the reference already held stays, and only the root is adjusted.
    // Going from unrooted to rooted adds one root; rooted to rooted changes nothing.
    if (_type == Type::Object && _u._object == object) {
        if (autoRootUnroot && !_autoRootUnroot) object->addRoot();
        if (!autoRootUnroot && _autoRootUnroot) object->removeRoot();
        _autoRootUnroot = autoRootUnroot;
        return;
    }
    // The new object is held before the old one is let go, because dropping the old one may free
    // what it kept alive, the new object possibly included.
    object->incRef();
    if (autoRootUnroot) object->addRoot();
    if (_type == Type::Object) {
        Object *old = _u._object;
        if (_autoRootUnroot) old->removeRoot();
        old->decRef();
    } else {
        _u._bigInt = 0; // numbers, booleans and big integers hold nothing to release
    }
    _u._object = object;
    _type = Type::Object;
    _autoRootUnroot = autoRootUnroot;
}

// The value takes a reference of its own, so it does not depend on how long the holder lives.
void Value::assignObjectHandle(const ScopedObjectRoot &holder, bool autoRootUnroot) {
    assignObject(holder.get(), autoRootUnroot);
}

double Value::asDoubleSlow() const {
    switch (_type) {
        case Type::Number: return _u._number;
        case Type::BigInt: return static_cast<double>(_u._bigInt);
        // strtod reads the leading number and ignores the rest: "12px" gives 12 and "abc" gives 0.
        case Type::String: return std::strtod(_u._string->c_str(), nullptr);
        case Type::Boolean: return _u._boolean ? 1.0 : 0.0;
        default: return 0.0;
    }
}

namespace {
// Truncation toward zero that stays defined for NaN and out-of-range doubles.
int64_t truncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    // The bounds are tested first because casting a double that does not fit is undefined. This
    // literal rounds up to 2^63, the first double past the int64_t range, so the comparison
    // catches exactly the values too large to cast.
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d);
}
} // namespace

// Out-of-range values are clamped, not wrapped as script's own bit operations do: 4294967295 gives
// INT32_MAX rather than -1. Fractions are cut toward zero, so -1.9 gives -1.
int32_t Value::asInt32() const {
    double d = asDouble();
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return INT32_MAX;
    if (d <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int64_t Value::asInt64() const {
    // Returned directly because the way through a double would lose low bits: 9007199254740993
    // would come back as 9007199254740992.
    if (_type == Type::BigInt) return _u._bigInt;
    return truncateToInt64(asDouble());
}

int64_t Value::asUnsigned() const { return truncateToInt64(asDouble()); }

std::string Value::asText() const {
    switch (_type) {
        case Type::Undefined: return "undefined";
        case Type::Null: return "null";
        case Type::Number: return printNumber(_u._number);
        case Type::Boolean: return _u._boolean ? "true" : "false";
        case Type::String: return *_u._string;
        case Type::BigInt: {
            char buffer[32];
            snprintf(buffer, sizeof(buffer), "%" PRId64, _u._bigInt);
            return buffer;
        }
        case Type::Object: {
            v8::Isolate *isolate = Object::isolate();
            v8::Local<v8::Object> handle = _u._object->handle();
            // The fixed text stands in when there is no isolate or no live handle and, further
            // down, when there is no context or the conversion fails.
            if (!isolate || handle.IsEmpty()) return "[object Object]";
            v8::HandleScope scope(isolate);
            v8::Local<v8::Context> context = isolate->GetCurrentContext();
            if (context.IsEmpty()) return "[object Object]";
            v8::TryCatch tryCatch(isolate); // a throwing toString must not escape into the caller's script
            std::string text;
            if (!internal::utf8OfValue(isolate, handle, &text)) return "[object Object]";
            return text;
        }
    }
    return "[[BadValueType]]";
}

// Undefined and null succeed with empty text, unlike asText, which spells them out. Booleans,
// objects and big integers are refused, and the target is cleared even then, so no old text
// survives a failure.
bool sevalue_to_native(const Value &from, std::string *to) {
    switch (from.type()) {
        case Value::Type::String: *to = from.asString(); return true;
        case Value::Type::Number: *to = printNumber(from.asDouble()); return true;
        case Value::Type::Undefined:
        case Value::Type::Null: to->clear(); return true;
        default: to->clear(); return false;
    }
}

namespace internal {

void utf8Of(v8::Isolate *isolate, v8::Local<v8::String> text, std::string *out) {
    // Utf8Length counts an unpaired surrogate as three bytes, the size of its replacement.
    const int length = text->Utf8Length(isolate);
    out->resize(static_cast<size_t>(length));
    if (length > 0) {
        // The buffer has exactly the measured length, so V8 must not add a terminator; the
        // replacement flag makes the bytes written agree with the bytes counted.
        text->WriteUtf8(isolate, out->data(), length, nullptr,
                        v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
    }
}

namespace {

// The texts of short script strings by string identity. A string's slot follows its address; one the collector
// moves is read again and lands in another slot, and what its old slot holds is overwritten in time. A slot keeps
// its string alive, so the cache holds at most kTextSlots strings of at most kLongestCachedText bytes. Main thread
// only, as every conversion from script is.
constexpr size_t kTextSlots = 64;
constexpr size_t kLongestCachedText = 48;
struct TextSlot {
    v8::Persistent<v8::String> string; // not reset by its destructor: a slot of an earlier isolate is forgotten
    uint32_t generation{0};
    bool used{false};
    std::string text;
};
TextSlot g_textSlots[kTextSlots];

size_t textSlotOf(v8::Local<v8::String> text) {
    // The handle points to a slot that holds the string's address. Hashing that content, not the
    // handle's own location, sends different handles of one string to the same cache slot.
    const auto raw = static_cast<uintptr_t>(*reinterpret_cast<const v8::internal::Address *>(*text));
    // The mask works as a remainder only while kTextSlots is a power of two. For an address of
    // 0x12340 the shifts give 0x1234 and 0x24, their XOR is 0x1210, and the low six bits select
    // slot 16.
    return ((raw >> 4) ^ (raw >> 11)) & (kTextSlots - 1);
}

} // namespace

void textOf(v8::Isolate *isolate, v8::Local<v8::String> text, std::string *out) {
    TextSlot &slot = g_textSlots[textSlotOf(text)];
    const uint32_t generation = Object::currentGeneration();
    // An entry counts only in the generation that filled it; the handle of an earlier isolate must
    // not even be compared, as its storage went with that isolate.
    const bool current = slot.used && slot.generation == generation;
    if (current && slot.string == text) {
        out->assign(slot.text);
        return;
    }
    {
        v8::HandleScope scope(isolate); // flattening a string may make handles
        utf8Of(isolate, text, out);
    }
    // Longer text still reaches the caller but is not kept; the slot goes on serving the string it
    // already holds.
    if (out->size() > kLongestCachedText) return;
    if (!current) {
        // A slot of an isolate that is gone: its handle is forgotten, never reset against the new isolate.
        new (&slot.string) v8::Persistent<v8::String>();
        slot.generation = generation;
        slot.used = true;
    }
    // Reset lets go of the string held before, so it can be collected. Handle and text have to be
    // replaced together, since a hit on the handle returns the text unchecked.
    slot.string.Reset(isolate, text);
    slot.text.assign(*out);
}

bool utf8OfValue(v8::Isolate *isolate, v8::Local<v8::Value> value, std::string *out) {
    out->clear();
    if (value.IsEmpty()) return false;
    v8::HandleScope scope(isolate);
    v8::Local<v8::String> text;
    if (value->IsString()) {
        text = value.As<v8::String>();
    } else {
        v8::Local<v8::Context> context = isolate->GetCurrentContext();
        if (context.IsEmpty()) return false;
        v8::TryCatch tryCatch(isolate); // a throwing toString stays here
        // ToString may run script, such as an object's own toString, and it throws for a symbol;
        // either failure returns false with the text left empty.
        if (!value->ToString(context).ToLocal(&text)) return false;
    }
    utf8Of(isolate, text, out);
    return true;
}

v8::MaybeLocal<v8::String> newString(v8::Isolate *isolate, const std::string &text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return {}; // V8 refuses what is still too long itself
    // The length is passed explicitly, so zero bytes inside the text survive; the check above
    // keeps the cast to int from overflowing.
    return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal, static_cast<int>(text.size()));
}

void jsToSeValue(v8::Isolate *isolate, v8::Local<v8::Value> jsValue, Value *out) {
    // Primitives make no handles; strings and objects get a scope of their own. Strings and objects are asked for
    // first, the arguments that reach this far being mostly those (numbers are read before); undefined, null and
    // strings are told by V8's inline tests, the others by a call each.
    if (jsValue->IsUndefined()) {
        out->assignUndefined();
    } else if (jsValue->IsNull()) {
        out->assignNull();
    } else if (jsValue->IsString()) {
        std::string text;
        textOf(isolate, jsValue.As<v8::String>(), &text);
        out->assignString(std::move(text));
    } else if (jsValue->IsObject()) {
        v8::HandleScope scope(isolate);
        v8::Local<v8::Object> object = jsValue.As<v8::Object>();
        // A script object that already has its Object yields that same one, so native identity is
        // kept; a wrapper is made just for the others.
        if (Object *linked = linkedObjectOf(object)) {
            out->assignObject(linked, true);
        } else {
            Object *wrapper = Object::wrapHandle(nullptr, object);
            out->assignObject(wrapper, true);
            // Gives back the reference that came with the new wrapper, once the value has taken
            // its own; dropping it earlier could destroy the wrapper, and keeping it would leak.
            wrapper->decRef();
        }
    } else if (jsValue->IsNumber()) {
        out->assignDouble(jsValue.As<v8::Number>()->Value());
    } else if (jsValue->IsBigInt()) {
        // Int64Value keeps the low 64 bits, so a big integer of 2^64 + 5 arrives as 5.
        out->assignInt64(jsValue.As<v8::BigInt>()->Int64Value());
    } else if (jsValue->IsBoolean()) {
        out->assignBoolean(jsValue->BooleanValue(isolate));
    }
    // Symbols leave the value as it was.
}

// No handle scope is opened here: the new handles belong to the caller's scope, and one of our own
// would invalidate them on return.
void seToJsValue(v8::Isolate *isolate, const Value &value, v8::Local<v8::Value> *out) {
    switch (value.type()) {
        case Value::Type::Undefined: *out = v8::Undefined(isolate); break;
        case Value::Type::Null: *out = v8::Null(isolate); break;
        case Value::Type::Number: *out = v8::Number::New(isolate, value.asDouble()); break;
        case Value::Type::Boolean: *out = v8::Boolean::New(isolate, value.asBoolean()); break;
        case Value::Type::String: {
            v8::Local<v8::String> str;
            if (newString(isolate, value.asString()).ToLocal(&str)) {
                *out = str;
            } else {
                *out = v8::Undefined(isolate);
            }
            break;
        }
        case Value::Type::Object: {
            v8::Local<v8::Object> handle = value.asObject()->handle();
            // A collected or stale object goes to script as undefined: an empty handle must never reach V8.
            *out = handle.IsEmpty() ? v8::Local<v8::Value>(v8::Undefined(isolate)) : v8::Local<v8::Value>(handle);
            break;
        }
        // Arguments keep the big integer type, while storeReturnValueSlow hands the same value
        // back as a number.
        case Value::Type::BigInt: *out = v8::BigInt::New(isolate, value.asInt64()); break;
    }
}

// The caller provides room for args.size() handles and an open handle scope that outlives their
// use.
void seToJsArgs(v8::Isolate *isolate, const ValueArray &args, v8::Local<v8::Value> *out) {
    for (size_t i = 0; i < args.size(); ++i) seToJsValue(isolate, args[i], &out[i]);
}

void storeReturnValueSlow(const Value &value, v8::ReturnValue<v8::Value> slot) {
    switch (value.type()) {
        case Value::Type::Undefined: slot.SetUndefined(); break;
        case Value::Type::Null: slot.SetNull(); break;
        case Value::Type::Boolean: slot.Set(value.asBoolean()); break;
        case Value::Type::Number: slot.Set(value.asDouble()); break;
        case Value::Type::String: {
            v8::Local<v8::String> str;
            // When V8 cannot make the string the slot is left alone, and a slot nobody set reads
            // as undefined in script.
            if (newString(slot.GetIsolate(), value.asString()).ToLocal(&str)) slot.Set(str);
            break;
        }
        case Value::Type::Object: {
            v8::Local<v8::Object> handle = value.asObject()->handle();
            if (handle.IsEmpty()) {
                slot.SetUndefined();
            } else {
                slot.Set(handle);
            }
            break;
        }
        case Value::Type::BigInt: {
            // This is 2^53 - 1, the end of the range in which every integer has a double of its
            // own; 9007199254740993 would reach script as 9007199254740992.
            constexpr int64_t kMaxSafe = 9007199254740991LL;
            int64_t v = value.asInt64();
            if ((v > kMaxSafe || v < -kMaxSafe) && g_bigIntWarningsLeft > 0) {
                --g_bigIntWarningsLeft;
                QZ_LOGW("int64 value is out of range for double");
            }
            // The rounded value is returned whether or not a warning was logged, so after the
            // hundredth warning the loss is silent.
            slot.Set(static_cast<double>(v));
            break;
        }
    }
}

// Starts at 100 and falls by one per warning: after three out-of-range returns it gives 97.
int32_t bigIntWarningsLeft() { return g_bigIntWarningsLeft; }

} // namespace internal

} // namespace se
