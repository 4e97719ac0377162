/*
 * Implements a tagged value whose scalars sit in an eight-byte union and whose strings and
 * containers are heap objects owned through that union. The tag decides which union member is
 * valid, so the two change together, and clear is the one place that frees a payload. Copies go
 * through assignOwned and moves through takeFrom; both secure the source before releasing the old
 * payload, because the source may lie inside it. The as... readers convert by tag and fall back to
 * zero, false or an empty result, with parseDouble and the truncate helpers doing the numeric
 * work.
 */
#include "base/Value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

namespace qz {

namespace {

// Includes the terminator, so parseDouble looks at no more than the first 255 characters.
constexpr int kParseBuffer = 256;
constexpr int kKeptDecimals = 7;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The cast is needed because isxdigit is undefined for negative char values other than EOF.
bool isHexDigit(char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; }

// True when the text before `end` is [blanks][sign]0x: the digits after the point are then hexadecimal.
bool isHexMantissa(const char *text, const char *end) {
    const char *p = text;
    while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // The length test keeps both reads before end. In "-0x1.8p1" the sign is skipped and "0x" is
    // found.
    return end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// Truncates a double toward zero into the 64-bit range; NaN gives 0 and out-of-range values saturate, so no
// conversion is undefined.
int64_t truncateToInt64(double v) {
    if (std::isnan(v)) return 0;
    // The literal rounds to 2^63 as a double, the first value that no longer fits, so >= leaves
    // only castable values for the last line.
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// The same rules for 32 bits: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
int32_t truncateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

std::string fixedText(double v, int precision) {
    std::ostringstream out;
    // The classic locale keeps the decimal point a '.' and leaves out digit grouping, whatever the
    // global locale is.
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(precision) << v;
    return out.str();
}

// The const container getters return references to these when the tag differs, so they must
// outlive the call and can't be temporaries.
const ValueVector kEmptyVector;
const ValueMap kEmptyMap;
const ValueMapIntKey kEmptyIntKeyMap;

} // namespace

double parseDouble(const char *text) {
    if (!text) return 0.0;
    char buffer[kParseBuffer];
    // strnlen stops at the limit, so a long text is cut instead of overrunning the buffer.
    size_t length = strnlen(text, kParseBuffer - 1);
    memcpy(buffer, text, length);
    buffer[length] = '\0';

    // Keep at most seven digits after the first point and drop the rest of that digit run, but not what follows
    // it: an exponent behind a long mantissa still scales the value.
    char *point = strchr(buffer, '.');
    if (point) {
        // In a hexadecimal mantissa the letters a to f are digits too; with isDigit the run would
        // end early at the first of them.
        bool (*digit)(char) = isHexMantissa(buffer, point) ? isHexDigit : isDigit;
        char *cut = point + 1;
        // "3.141592653e2" becomes "3.1415926e2", which reads as 314.15926. Fewer than seven digits
        // end the loop early and nothing is dropped.
        for (int kept = 0; kept < kKeptDecimals && digit(*cut); ++kept) ++cut;
        char *rest = cut;
        while (digit(*rest)) ++rest;
        // The ranges can overlap, hence memmove; the extra byte carries the terminator along.
        memmove(cut, rest, strlen(rest) + 1);
    }
    // atof ignores what follows the number and gives 0.0 when the text doesn't start with one.
    return atof(buffer);
}

const Value Value::Null;

Value::Value(unsigned char v) : _type(Type::BYTE) { _payload.byteVal = v; }
Value::Value(int32_t v) : _type(Type::INTEGER) { _payload.intVal = v; }
Value::Value(uint32_t v) : _type(Type::UNSIGNED) { _payload.unsignedVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _payload.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _payload.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _payload.boolVal = v; }
// A null pointer gives a STRING value with no characters, not a NONE value.
Value::Value(const char *v) : _type(Type::STRING) { _payload.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string &v) : _type(Type::STRING) { _payload.strVal = new std::string(v); }
Value::Value(std::string &&v) : _type(Type::STRING) { _payload.strVal = new std::string(std::move(v)); }
// Copying the container copies each element through the copy constructor of Value, so nested
// containers are duplicated all the way down. The && forms take over the contents instead.
Value::Value(const ValueVector &v) : _type(Type::VECTOR) { _payload.vectorVal = new ValueVector(v); }
Value::Value(ValueVector &&v) : _type(Type::VECTOR) { _payload.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap &v) : _type(Type::MAP) { _payload.mapVal = new ValueMap(v); }
Value::Value(ValueMap &&v) : _type(Type::MAP) { _payload.mapVal = new ValueMap(std::move(v)); }
Value::Value(const ValueMapIntKey &v) : _type(Type::INT_KEY_MAP) { _payload.intKeyMapVal = new ValueMapIntKey(v); }
Value::Value(ValueMapIntKey &&v) : _type(Type::INT_KEY_MAP) { _payload.intKeyMapVal = new ValueMapIntKey(std::move(v)); }

// The member initialisers have already made this value NONE, which the assignment relies on when
// it clears the old payload.
Value::Value(const Value &other) { *this = other; }

Value::Value(Value &&other) noexcept { takeFrom(other); }

Value::~Value() { clear(); }

void Value::clear() {
    // Deleting a container runs the destructor of each element, which comes back here, so a nested
    // tree is freed recursively.
    switch (_type) {
        case Type::STRING: delete _payload.strVal; break;
        case Type::VECTOR: delete _payload.vectorVal; break;
        case Type::MAP: delete _payload.mapVal; break;
        case Type::INT_KEY_MAP: delete _payload.intKeyMapVal; break;
        default: break;
    }
    // Resetting payload and tag makes a second clear harmless and leaves no pointer to the freed
    // object.
    _payload.bits = 0;
    _type = Type::NONE;
}

void Value::takeFrom(Value &other) noexcept {
    // Detach the payload before clearing: `other` may live inside this value's own container.
    Payload payload = other._payload;
    Type type = other._type;
    // The source must be NONE before clear runs: if it is an element of this value's container it
    // is destroyed there, and would otherwise delete the payload just taken from it.
    other._payload.bits = 0;
    other._type = Type::NONE;
    clear();
    _payload = payload;
    _type = type;
}

template <typename T>
void Value::assignOwned(T *Payload::*slot, Type type, const T &source) {
    T copy(source);
    if (_type == type) {
        *(_payload.*slot) = std::move(copy);
    } else {
        // The allocation comes before clear, so if it throws this value still holds its old
        // contents.
        auto *owned = new T(std::move(copy));
        clear();
        _payload.*slot = owned;
        _type = type;
    }
}

Value &Value::operator=(const Value &other) {
    if (this == &other) return *this;
    switch (other._type) {
        case Type::STRING: assignOwned(&Payload::strVal, Type::STRING, *other._payload.strVal); break;
        case Type::VECTOR: assignOwned(&Payload::vectorVal, Type::VECTOR, *other._payload.vectorVal); break;
        case Type::MAP: assignOwned(&Payload::mapVal, Type::MAP, *other._payload.mapVal); break;
        case Type::INT_KEY_MAP:
            assignOwned(&Payload::intKeyMapVal, Type::INT_KEY_MAP, *other._payload.intKeyMapVal);
            break;
        default: {
            // Saved first for the same reason as in takeFrom: in v = v.asValueVector()[0], clear
            // destroys other along with the vector.
            Payload scalar = other._payload;
            const Type type = other._type;
            clear();
            _payload = scalar;
            _type = type;
            break;
        }
    }
    return *this;
}

Value &Value::operator=(Value &&other) noexcept {
    if (this != &other) takeFrom(other);
    return *this;
}

Value &Value::operator=(const std::string &v) {
    assignOwned(&Payload::strVal, Type::STRING, v);
    return *this;
}

// Goes through a temporary string to the std::string overload, so v may point into this value's
// own text. Null is stored as an empty STRING.
Value &Value::operator=(const char *v) { return *this = std::string(v ? v : ""); }

Value &Value::operator=(int32_t v) {
    // Only a change of kind needs clear, which frees a string or container before its pointer is
    // overwritten; an INTEGER owns nothing.
    if (_type != Type::INTEGER) clear();
    _payload.intVal = v;
    _type = Type::INTEGER;
    return *this;
}

Value &Value::operator=(double v) {
    if (_type != Type::DOUBLE) clear();
    _payload.doubleVal = v;
    _type = Type::DOUBLE;
    return *this;
}

Value &Value::operator=(bool v) {
    if (_type != Type::BOOLEAN) clear();
    // A bool fills one byte of the payload, so the other bytes are zeroed first.
    _payload.bits = 0;
    _payload.boolVal = v;
    _type = Type::BOOLEAN;
    return *this;
}

bool Value::operator==(const Value &other) const {
    // Besides saving work, this makes a value holding NaN equal to itself, though not to another
    // value holding NaN.
    if (this == &other) return true;
    // There is no numeric conversion: INTEGER 1 and DOUBLE 1.0 are unequal. Containers of the same
    // kind are compared by their elements, which come back to this operator.
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BYTE: return _payload.byteVal == other._payload.byteVal;
        case Type::INTEGER: return _payload.intVal == other._payload.intVal;
        case Type::UNSIGNED: return _payload.unsignedVal == other._payload.unsignedVal;
        case Type::FLOAT: return _payload.floatVal == other._payload.floatVal;
        case Type::DOUBLE: return _payload.doubleVal == other._payload.doubleVal;
        case Type::BOOLEAN: return _payload.boolVal == other._payload.boolVal;
        case Type::STRING: return *_payload.strVal == *other._payload.strVal;
        case Type::VECTOR: return *_payload.vectorVal == *other._payload.vectorVal;
        case Type::MAP: return *_payload.mapVal == *other._payload.mapVal;
        case Type::INT_KEY_MAP: return *_payload.intKeyMapVal == *other._payload.intKeyMapVal;
    }
    return false;
}

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE: return _payload.byteVal;
        case Type::STRING: return static_cast<unsigned char>(atoi(_payload.strVal->c_str()));
        // Keeps the low eight bits of the integer: 300 gives 44 and -1 gives 255.
        default: return static_cast<unsigned char>(asInt());
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE: return _payload.byteVal != 0;
        case Type::INTEGER: return _payload.intVal != 0;
        case Type::UNSIGNED: return _payload.unsignedVal != 0;
        case Type::FLOAT: return _payload.floatVal != 0.0F; // NaN is true
        case Type::DOUBLE: return _payload.doubleVal != 0.0;
        case Type::BOOLEAN: return _payload.boolVal;
        // The text is not looked at, so the strings "false" and "0" are true as well. Containers
        // fall to the default and are false even when filled.
        case Type::STRING: return true;
        default: return false;
    }
}

int32_t Value::asInt() const {
    switch (_type) {
        case Type::BYTE: return _payload.byteVal;
        case Type::INTEGER: return _payload.intVal;
        // Values above 2147483647 wrap to negative: 4294967295 gives -1.
        case Type::UNSIGNED: return static_cast<int32_t>(_payload.unsignedVal);
        case Type::FLOAT: return truncateToInt32(_payload.floatVal);
        case Type::DOUBLE: return truncateToInt32(_payload.doubleVal);
        case Type::BOOLEAN: return _payload.boolVal ? 1 : 0;
        case Type::STRING: return atoi(_payload.strVal->c_str());
        default: return 0;
    }
}

uint32_t Value::asUnsignedInt() const {
    switch (_type) {
        case Type::BYTE: return _payload.byteVal;
        case Type::INTEGER: return static_cast<uint32_t>(_payload.intVal);
        case Type::UNSIGNED: return _payload.unsignedVal;
        // Going through 64 bits keeps 3e9 intact, where the 32-bit helper would saturate, and lets
        // negatives wrap: -1.5 truncates to -1 and gives 4294967295.
        case Type::FLOAT: return static_cast<uint32_t>(truncateToInt64(_payload.floatVal));
        case Type::DOUBLE: return static_cast<uint32_t>(truncateToInt64(_payload.doubleVal));
        case Type::BOOLEAN: return _payload.boolVal ? 1U : 0U;
        case Type::STRING: return static_cast<uint32_t>(strtoul(_payload.strVal->c_str(), nullptr, 10));
        default: return 0;
    }
}

float Value::asFloat() const {
    // Other kinds pass through double and are rounded to float precision: INTEGER 16777217 gives
    // 16777216.
    if (_type == Type::FLOAT) return _payload.floatVal;
    return static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE: return _payload.byteVal;
        case Type::INTEGER: return _payload.intVal;
        case Type::UNSIGNED: return _payload.unsignedVal;
        case Type::FLOAT: return _payload.floatVal;
        case Type::DOUBLE: return _payload.doubleVal;
        case Type::BOOLEAN: return _payload.boolVal ? 1.0 : 0.0;
        case Type::STRING: return parseDouble(_payload.strVal->c_str());
        default: return 0.0;
    }
}

std::string Value::asString() const {
    switch (_type) {
        // The byte is taken as a character, so 65 gives "A". asByte on that string parses digits
        // and gives 0, so the two are not inverses.
        case Type::BYTE: return std::string(1, static_cast<char>(_payload.byteVal));
        case Type::INTEGER: return std::to_string(_payload.intVal);
        case Type::UNSIGNED: return std::to_string(_payload.unsignedVal);
        // The number of decimals is fixed and trailing zeros stay: 1.5F gives "1.5000000".
        case Type::FLOAT: return fixedText(_payload.floatVal, 7);
        case Type::DOUBLE: return fixedText(_payload.doubleVal, 16);
        case Type::BOOLEAN: return _payload.boolVal ? "true" : "false";
        case Type::STRING: return *_payload.strVal;
        default: return {};
    }
}

const ValueVector &Value::asValueVector() const { return _type == Type::VECTOR ? *_payload.vectorVal : kEmptyVector; }
const ValueMap &Value::asValueMap() const { return _type == Type::MAP ? *_payload.mapVal : kEmptyMap; }
const ValueMapIntKey &Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_payload.intKeyMapVal : kEmptyIntKeyMap;
}

ValueVector &Value::asValueVector() {
    // The old contents are destroyed here, so a mutable getter of the wrong kind loses data. The
    // reference it returns ends when the value is cleared or takes another kind.
    if (_type != Type::VECTOR) *this = Value(ValueVector{});
    return *_payload.vectorVal;
}

ValueMap &Value::asValueMap() {
    if (_type != Type::MAP) *this = Value(ValueMap{});
    return *_payload.mapVal;
}

ValueMapIntKey &Value::asIntKeyMap() {
    if (_type != Type::INT_KEY_MAP) *this = Value(ValueMapIntKey{});
    return *_payload.intKeyMapVal;
}

} // namespace qz
