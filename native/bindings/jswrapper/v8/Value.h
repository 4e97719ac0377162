#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <v8.h>

namespace se {

class Object;
class ScopedObjectRoot;
class CallResult;

// The narrower number forms of a value class, each through the class's own assignDouble: se::Value's, and a call's
// result's, which also stores the number in V8's return slot.
#define SE_NARROW_NUMBER_FORMS                                                  \
    void assignFloat(float v) { assignDouble(static_cast<double>(v)); }         \
    void assignInt32(int32_t v) { assignDouble(static_cast<double>(v)); }       \
    void assignUint32(uint32_t v) { assignDouble(static_cast<double>(v)); }     \
    void assignInt8(int8_t v) { assignDouble(static_cast<double>(v)); }         \
    void assignUint16(uint16_t v) { assignDouble(static_cast<double>(v)); }     \
    void assignUint8(uint8_t v) { assignDouble(static_cast<double>(v)); }

// A script value held by native code: undefined, null, number, boolean, string, object or 64-bit big integer.
// An object value holds one reference on its se::Object and, with auto-root, one root as well. The only class
// derived from it is a call's result (CallResult), which keeps beside its value where V8 takes the result; a copy
// of it as a plain value is the value alone.
class Value {
public:
    enum class Type : uint8_t {
        Undefined = 0,
        Null = 1,
        Number = 2,
        Boolean = 3,
        String = 4,
        Object = 5,
        BigInt = 6,
    };

    static const Value Undefined;
    static const Value Null;

    Value() { _u._bigInt = 0; }
    Value(bool v);              // NOLINT(google-explicit-constructor)
    Value(int32_t v);           // NOLINT(google-explicit-constructor)
    Value(uint32_t v);          // NOLINT(google-explicit-constructor)
    Value(uint16_t v);          // NOLINT(google-explicit-constructor)
    Value(float v);             // NOLINT(google-explicit-constructor)
    Value(double v);            // NOLINT(google-explicit-constructor)
    Value(int64_t v);           // NOLINT(google-explicit-constructor)
    Value(const std::string &v); // NOLINT(google-explicit-constructor)
    Value(const char *v);       // NOLINT(google-explicit-constructor)
    Value(Object *object, bool autoRootUnroot = false); // NOLINT(google-explicit-constructor)
    Value(const ScopedObjectRoot &holder, bool autoRootUnroot = false); // NOLINT(google-explicit-constructor)
    Value(const Value &other);
    Value(Value &&other) noexcept;
    ~Value() {
        if (holdsResource()) dropResource(_type, _u._string, _autoRootUnroot);
    }

    Value &operator=(const Value &other);
    Value &operator=(Value &&other) noexcept;

    void resetToType(Type type);
    // The number and undefined paths are inline: they run for every argument of every bound call.
    void assignUndefined() {
        if (holdsResource()) releaseResource();
        _u._bigInt = 0;
        _type = Type::Undefined;
    }
    void assignNull();
    void assignBoolean(bool v);
    void assignDouble(double v) {
        if (_type != Type::Number) {
            if (holdsResource()) releaseResource();
            _type = Type::Number;
        }
        _u._number = v;
    }
    SE_NARROW_NUMBER_FORMS
    void assignInt64(int64_t v);
    void assignString(const std::string &v);
    void assignString(std::string &&v);
    // A C string from native code; null gives null. Text that may hold zero bytes goes through assignString.
    void assignText(const char *v);
    void assignObject(Object *object, bool autoRootUnroot = false);
    void assignObjectHandle(const ScopedObjectRoot &holder, bool autoRootUnroot = false);

    Type type() const { return _type; }
    bool isUndefined() const { return _type == Type::Undefined; }
    bool isNull() const { return _type == Type::Null; }
    bool isNullOrUndefined() const { return _type == Type::Undefined || _type == Type::Null; }
    bool isNumber() const { return _type == Type::Number; }
    bool isBoolean() const { return _type == Type::Boolean; }
    bool isString() const { return _type == Type::String; }
    bool isObject() const { return _type == Type::Object; }
    bool isBigInt() const { return _type == Type::BigInt; }
    bool isAutoRooted() const { return _autoRootUnroot; }

    // Readers do not test the type; the caller does.
    bool asBoolean() const { return _u._boolean; }
    Object *asObject() const { return _u._object; }
    const std::string &asString() const { return *_u._string; }
    double asDouble() const { return _type == Type::Number ? _u._number : asDoubleSlow(); }
    float asFloat() const { return static_cast<float>(asDouble()); }
    int32_t asInt32() const;
    int64_t asInt64() const;
    int64_t asUnsigned() const;
    std::string asText() const;

private:
    friend class CallResult;
    bool holdsResource() const { return _type == Type::String || _type == Type::Object; }
    // The payload's eight bytes as they are, whichever kind wrote them.
    uint64_t payloadBits() const {
        uint64_t bits = 0;
        std::memcpy(&bits, &_u, sizeof(bits));
        return bits;
    }
    // Deletes the string, or unroots (when auto-rooted) and drops the object; leaves the value undefined.
    void releaseResource();
    // The same for a value that ends, given its kind and payload rather than itself: the values that a call keeps
    // in registers or on its stack stay out of the compiler's sight of what other calls may change.
    static void dropResource(Type type, void *payload, bool autoRootUnroot);
    void release();
    double asDoubleSlow() const;
    void copyFrom(const Value &other);
    void moveFrom(Value &&other);

    union {
        double _number;
        bool _boolean;
        std::string *_string;
        Object *_object;
        int64_t _bigInt;
    } _u;
    Type _type{Type::Undefined};
    bool _autoRootUnroot{false};
};

using ValueArray = std::vector<Value>;

extern ValueArray EmptyValueArray;

// The text conversion the bindings use for strings: strings copy, numbers print with "%.17g", undefined and
// null give an empty string; other kinds give an empty string and false.
bool sevalue_to_native(const Value &from, std::string *to);

namespace internal {

// The whole UTF-8 text of a script string, zero characters included; each unpaired surrogate becomes U+FFFD
// (EF BF BD), so the text is always valid UTF-8. Every script string reaching native code goes through here.
void utf8Of(v8::Isolate *isolate, v8::Local<v8::String> text, std::string *out);
// The same for any value: its string form (ToString), or false when that throws (the exception is dropped).
bool utf8OfValue(v8::Isolate *isolate, v8::Local<v8::Value> value, std::string *out);
// A script string of the whole text (never cut at a zero byte); empty when V8 refuses it (too long).
v8::MaybeLocal<v8::String> newString(v8::Isolate *isolate, const std::string &text);

void jsToSeValue(v8::Isolate *isolate, v8::Local<v8::Value> jsValue, Value *out);
void seToJsValue(v8::Isolate *isolate, const Value &value, v8::Local<v8::Value> *out);
void seToJsArgs(v8::Isolate *isolate, const ValueArray &args, v8::Local<v8::Value> *out);
void storeReturnValueSlow(const Value &value, v8::ReturnValue<v8::Value> slot);
// A number result: whole numbers as small integers without the number allocation (minus zero stays a double).
[[gnu::always_inline]] inline void storeNumber(double d, v8::ReturnValue<v8::Value> slot) {
    if (d >= -2147483648.0 && d <= 2147483647.0) {
        const auto i = static_cast<int32_t>(d);
        if (static_cast<double>(i) == d && (i != 0 || !std::signbit(d))) {
            slot.Set(i);
            return;
        }
    }
    slot.Set(d);
}
// Every bound call ends here: undefined and numbers inline.
inline void storeReturnValue(const Value &value, v8::ReturnValue<v8::Value> slot) {
    if (value.isUndefined()) {
        slot.SetUndefined();
    } else if (value.isNumber()) {
        storeNumber(value.asDouble(), slot);
    } else {
        storeReturnValueSlow(value, slot);
    }
}
// The remaining countdown of the big-integer range warning (starts at 100).
int32_t bigIntWarningsLeft();

} // namespace internal

} // namespace se
