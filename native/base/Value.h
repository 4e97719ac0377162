#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qz {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int32_t, Value>;

// Text to double through atof, keeping at most 7 decimals of the value (digits below the seventh decimal are
// dropped, the exponent taken into account); null gives 0.0.
double parseDouble(const char *text);

// Small tagged value: a scalar, or an owned string, vector or map of further values copied deeply. Containers
// live on the heap outside the value, so moving values inside a growing vector never moves a nested container.
class Value {
public:
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        UNSIGNED = 3,
        FLOAT = 4,
        DOUBLE = 5,
        BOOLEAN = 6,
        STRING = 7,
        VECTOR = 8,
        MAP = 9,
        INT_KEY_MAP = 10,
    };

    static const Value Null;

    Value() = default;
    explicit Value(unsigned char v);
    explicit Value(int32_t v);
    explicit Value(uint32_t v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    explicit Value(const char *v); // keeps a literal from choosing the bool constructor
    explicit Value(const std::string &v);
    explicit Value(std::string &&v);
    explicit Value(const ValueVector &v);
    explicit Value(ValueVector &&v);
    explicit Value(const ValueMap &v);
    explicit Value(ValueMap &&v);
    explicit Value(const ValueMapIntKey &v);
    explicit Value(ValueMapIntKey &&v);
    Value(const Value &other);
    Value(Value &&other) noexcept;
    ~Value();

    Value &operator=(const Value &other);
    Value &operator=(Value &&other) noexcept;
    Value &operator=(const std::string &v);
    Value &operator=(const char *v);
    Value &operator=(int32_t v);
    Value &operator=(double v);
    Value &operator=(bool v);

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    unsigned char asByte() const;
    bool asBool() const;
    int32_t asInt() const;
    uint32_t asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    std::string asString() const;

    // Container access. The const forms give a shared empty container when the tag differs; the mutable forms
    // turn a value of another tag into an empty container of the asked kind first.
    const ValueVector &asValueVector() const;
    const ValueMap &asValueMap() const;
    const ValueMapIntKey &asIntKeyMap() const;
    ValueVector &asValueVector();
    ValueMap &asValueMap();
    ValueMapIntKey &asIntKeyMap();

    // Frees an owned container; the value becomes NONE with a zero payload.
    void clear();

private:
    union Payload {
        unsigned char byteVal;
        int32_t intVal;
        uint32_t unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string *strVal;
        ValueVector *vectorVal;
        ValueMap *mapVal;
        ValueMapIntKey *intKeyMapVal;
        uint64_t bits;
    };
    static_assert(sizeof(Payload) == 8);

    void takeFrom(Value &other) noexcept;
    // Gives this value a copy of `source` as its owned payload of kind `type`. The copy is made before this value
    // changes, since `source` may lie inside it; a payload of the same kind is kept and its contents replaced.
    template <typename T>
    void assignOwned(T *Payload::*slot, Type type, const T &source);

    Payload _payload{.bits = 0};
    Type _type{Type::NONE};
};

} // namespace qz
