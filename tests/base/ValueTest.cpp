#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/Value.h"

namespace {

using qz::Value;
using qz::ValueMap;
using qz::ValueMapIntKey;
using qz::ValueVector;

struct ConversionCase {
    const char *name;
    Value value;
    bool asBool;
    int32_t asInt;
    uint32_t asUnsigned;
    double asDouble;
    std::string asString;
};

TEST(ValueTest, ConversionsByType) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ConversionCase cases[] = {
        {"none", Value(), false, 0, 0, 0.0, ""},
        {"vector", Value(ValueVector{Value(1)}), false, 0, 0, 0.0, ""},
        {"map", Value(ValueMap{{"k", Value(1)}}), false, 0, 0, 0.0, ""},
        {"int-key map", Value(ValueMapIntKey{{1, Value(true)}}), false, 0, 0, 0.0, ""},
        {"byte", Value(static_cast<unsigned char>(65)), true, 65, 65, 65.0, "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), false, 0, 0, 0.0, std::string(1, '\0')},
        {"integer -1", Value(-1), true, -1, 4294967295U, -1.0, "-1"},
        {"unsigned max", Value(4294967295U), true, -1, 4294967295U, 4294967295.0, "4294967295"},
        {"float 1.5", Value(1.5F), true, 1, 1, 1.5, "1.5000000"},
        {"float 2.0", Value(2.0F), true, 2, 2, 2.0, "2.0000000"},
        {"float -2.75", Value(-2.75F), true, -2, 4294967294U, -2.75, "-2.7500000"},
        {"double 2.0", Value(2.0), true, 2, 2, 2.0, "2.0000000000000000"},
        {"double 0.25", Value(0.25), true, 0, 0, 0.25, "0.2500000000000000"},
        {"double -1.0", Value(-1.0), true, -1, 4294967295U, -1.0, "-1.0000000000000000"},
        {"double 2^32+5", Value(4294967301.0), true, std::numeric_limits<int32_t>::max(), 5, 4294967301.0,
         "4294967301.0000000000000000"},
        {"double NaN", Value(nan), true, 0, 0, nan, "nan"},
        {"true", Value(true), true, 1, 1, 1.0, "true"},
        {"false", Value(false), false, 0, 0, 0.0, "false"},
        {"string false", Value("false"), true, 0, 0, 0.0, "false"},
        {"string 0", Value("0"), true, 0, 0, 0.0, "0"},
        {"string pi", Value("3.14159265358979"), true, 3, 3, 3.1415926, "3.14159265358979"},
        {"string 1.5e3", Value("1.5e3"), true, 1, 1, 1500.0, "1.5e3"},
        {"string -1", Value("-1"), true, -1, 4294967295U, -1.0, "-1"},
        {"string 42abc", Value(std::string("42abc")), true, 42, 42, 42.0, "42abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_EQ(c.value.asUnsignedInt(), c.asUnsigned);
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(c.value.asDouble()));
        } else {
            EXPECT_EQ(c.value.asDouble(), c.asDouble);
        }
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueTest, ParseDoubleKeepsSevenDecimalsOfTheMantissaAndItsExponent) {
    const struct {
        const char *text;
        double expected;
    } cases[] = {
        {"3.14159265358979", 3.1415926},
        {"-2.999999999", -2.9999999},
        {"  +0.125", 0.125},
        {"2.50000009", 2.5},
        // An exponent scales the cut mantissa, wherever the value's own decimals then fall.
        {"1.23456789e5", 123456.78},
        {"1.234567891234E+2", 123.45678},
        {"1.23456789e-3", 0.0012345678},
        {"9.87654321E-12", 9.8765432e-12},
        {"1.00000001e+300", 1e300},
        {"5.0e-9", 5e-9},
        {"1.0e-10", 1e-10},
        {"1.5e3", 1500.0},
        {"1.123456789e", 1.1234567},
        {"1.5xyz", 1.5},
        {"1.5e", 1.5},
        {"7.", 7.0},
        {".5", 0.5},
        {"12345678901e-10", 1.2345678901}, // no point: nothing is cut
        {"1e5.123456789", 1e5},            // the point is not the number's
        {"0x1.8p1", 3.0},
        {"0x1.123456789p4", 0x1.1234567p4}, // hexadecimal digits are cut the same way
        {"abc", 0.0},
        {"", 0.0},
        {nullptr, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(qz::parseDouble(c.text), c.expected);
    }
    // Only the first 255 characters are read.
    std::string longText = "1." + std::string(300, '5');
    EXPECT_EQ(qz::parseDouble(longText.c_str()), 1.5555555);
    std::string longInteger = std::string(254, '0') + "12";
    EXPECT_EQ(qz::parseDouble(longInteger.c_str()), 1.0);
}

TEST(ValueTest, CopiesAreDeepAndIndependent) {
    ValueMap inner{{"n", Value(1)}};
    Value original(ValueVector{Value(inner), Value("text")});
    Value copy(original);
    copy.asValueVector()[0].asValueMap()["n"] = 2;
    copy.asValueVector()[1] = "changed";
    EXPECT_EQ(original.asValueVector()[0].asValueMap().at("n").asInt(), 1);
    EXPECT_EQ(original.asValueVector()[1].asString(), "text");
    EXPECT_NE(copy, original);

    // A map copied over a string value replaces it with an independent map.
    Value map(ValueMap{{"a", Value(true)}});
    Value target("old string");
    target = map;
    ASSERT_EQ(target.getType(), Value::Type::MAP);
    map.asValueMap()["a"] = false;
    EXPECT_TRUE(target.asValueMap().at("a").asBool());
}

TEST(ValueTest, SameKindAssignmentKeepsTheContainer) {
    Value a(ValueVector{Value(2), Value(3)});
    Value b(ValueVector{Value(4)});
    const ValueVector *kept = &b.asValueVector();
    b = a;
    EXPECT_EQ(&b.asValueVector(), kept);
    EXPECT_EQ(b, a);
    EXPECT_NE(&b.asValueVector(), &a.asValueVector());
}

TEST(ValueTest, NestedContainersStayPutWhileTheirParentGrows) {
    ValueVector items;
    items.emplace_back(ValueMap{});
    ValueMap *first = &items[0].asValueMap();
    for (int i = 0; i < 100; ++i) items.emplace_back(ValueVector{});
    EXPECT_EQ(&items[0].asValueMap(), first);
}

TEST(ValueTest, MoveLeavesNoneAndAssigningAnOwnElementIsSafe) {
    Value source("payload");
    Value moved(std::move(source));
    EXPECT_EQ(source.getType(), Value::Type::NONE); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.asString(), "payload");
    Value other;
    other = std::move(moved);
    EXPECT_TRUE(moved.isNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(other.asString(), "payload");

    // The element lives inside the value being replaced.
    Value list(ValueVector{Value("inner"), Value(5)});
    list = list.asValueVector()[0];
    EXPECT_EQ(list, Value("inner"));
    Value nested(ValueVector{Value(ValueVector{Value(7)})});
    nested = nested.asValueVector()[0];
    EXPECT_EQ(nested, Value(ValueVector{Value(7)}));
    Value scalarInside(ValueMap{{"k", Value(9)}});
    scalarInside = scalarInside.asValueMap().at("k");
    EXPECT_EQ(scalarInside, Value(9));
    Value movedInside(ValueVector{Value("x")});
    movedInside = std::move(movedInside.asValueVector()[0]);
    EXPECT_EQ(movedInside, Value("x"));
}

TEST(ValueTest, ScalarAssignmentsReplaceTheTag) {
    Value v(ValueMap{{"k", Value(1)}});
    v = 2.5;
    EXPECT_EQ(v.getType(), Value::Type::DOUBLE);
    v = true;
    EXPECT_EQ(v.getType(), Value::Type::BOOLEAN);
    v = std::string("s");
    EXPECT_EQ(v.getType(), Value::Type::STRING);
    v = "literal";
    EXPECT_EQ(v.asString(), "literal");
    v = 3;
    EXPECT_EQ(v, Value(3));
    EXPECT_TRUE(Value::Null.isNull());
    // A literal must become a string, not a bool.
    EXPECT_EQ(Value("x").getType(), Value::Type::STRING);
}

} // namespace
