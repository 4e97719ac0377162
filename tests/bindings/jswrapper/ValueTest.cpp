#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/jswrapper/v8/HotReads.h"

using setest::EngineTest;
using setest::LogCapture;

TEST(ValueText, PrintableForms) {
    struct Case {
        se::Value value;
        const char *text;
    } cases[] = {
        {se::Value(0.1), "0.10000000000000001"}, {se::Value(1), "1"},
        {se::Value(true), "true"},               {se::Value(static_cast<int64_t>(42)), "42"},
        {se::Value(), "undefined"},              {se::Value::Null, "null"},
        {se::Value("abc"), "abc"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.value.asText(), c.text);
}

TEST(ValueText, NumberReadersTruncateTowardZero) {
    EXPECT_EQ(se::Value(3.9).asInt32(), 3);
    EXPECT_EQ(se::Value(-3.9).asInt32(), -3);
    EXPECT_EQ(se::Value(" 2.5xyz").asDouble(), 2.5);
    EXPECT_EQ(se::Value(std::nan("")).asInt32(), 0); // no undefined behaviour for NaN
    EXPECT_EQ(static_cast<uint32_t>(se::Value(4294967295.0).asUnsigned()), 4294967295U);
}

TEST(ValueText, StringConversionForNatives) {
    std::string out = "x";
    EXPECT_FALSE(se::sevalue_to_native(se::Value(true), &out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(se::sevalue_to_native(se::Value(2), &out));
    EXPECT_EQ(out, "2");
    EXPECT_TRUE(se::sevalue_to_native(se::Value::Null, &out));
    EXPECT_EQ(out, "");
}

TEST(ValueText, SwitchingToTheSameTypeKeepsTheString) {
    se::Value v("keep");
    v.resetToType(se::Value::Type::String);
    EXPECT_EQ(v.asString(), "keep");
    se::Value moved(std::move(v));
    EXPECT_TRUE(v.isUndefined()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.asString(), "keep");
}

TEST_F(EngineTest, AutoRootedCopiesRootAgainAndReleaseBoth) {
    se::ScopedHandleScope scope;
    se::Object *object = se::Object::newPlainObject();
    {
        se::Value a(object, true);
        se::Value b(a);
        EXPECT_EQ(object->rootCount(), 2U);
        EXPECT_EQ(object->getRefCount(), 3U);
    }
    EXPECT_EQ(object->rootCount(), 0U);
    se::Value same;
    same.assignObject(object, true);
    same.assignObject(object, true);
    EXPECT_EQ(object->rootCount(), 1U);
    same.assignObject(object, false);
    EXPECT_EQ(object->rootCount(), 0U);
    same.assignUndefined();
    EXPECT_EQ(object->getRefCount(), 1U);
    object->decRef();
}

namespace {
int64_t g_bigReturn = 0;
bool returnBig(se::CallState &s) {
    s.rval().assignInt64(g_bigReturn);
    return true;
}
SE_BIND_FUNC(returnBig);
double g_numberReturn = 0;
bool returnNumber(se::CallState &s) {
    s.rval().assignDouble(g_numberReturn);
    return true;
}
SE_BIND_FUNC(returnNumber);
bool echoNumber(se::CallState &s) {
    s.rval() = s.args()[0];
    return true;
}
SE_BIND_FUNC(echoNumber);
bool returnNulString(se::CallState &s) {
    s.rval().assignString(std::string("ab\0cd", 5));
    return true;
}
SE_BIND_FUNC(returnNulString);
bool lengthOfArgument(se::CallState &s) {
    s.rval().assignDouble(static_cast<double>(s.args()[0].asString().size()));
    return true;
}
SE_BIND_FUNC(lengthOfArgument);
std::string g_lastText;
bool echoText(se::CallState &s) {
    g_lastText = s.args()[0].asString();
    s.rval().assignString(g_lastText);
    return true;
}
SE_BIND_FUNC(echoText);
} // namespace

// Script text reaches native code as whole, valid UTF-8 and goes back whole: zero characters stay, each unpaired
// surrogate becomes U+FFFD, pairs become one four-byte sequence. Checked on every way a string crosses: an
// argument, a return value, a property value and a property name, an object's text form.
TEST_F(EngineTest, WholeStringsCrossBothWays) {
    se::ScopedHandleScope scope;
    se::Object *global = engine->globalObject();
    global->attachFunction("echoText", _SE(echoText));
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char *literal;  // script source of the text
        std::string utf8;     // what native code receives
        const char *backText; // script source of what comes back
    } cases[] = {
        {"'a\\0b'", std::string("a\0b", 3), "'a\\0b'"},
        {"'\\0'", std::string("\0", 1), "'\\0'"},
        {"'\\0\\0x\\0'", std::string("\0\0x\0", 4), "'\\0\\0x\\0'"},
        {"'a\\uD800b'", "a" + fffd + "b", "'a\\uFFFDb'"},
        {"'\\uDC00'", fffd, "'\\uFFFD'"},
        {"'x\\uD83D'", "x" + fffd, "'x\\uFFFD'"},
        {"'\\uDE00\\uD83D'", fffd + fffd, "'\\uFFFD\\uFFFD'"},
        {"'\\uD800\\uD800\\uDC00'", fffd + "\xF0\x90\x80\x80", "'\\uFFFD\\uD800\\uDC00'"},
        {"'\\uD83D\\uDE00'", "\xF0\x9F\x98\x80", "'\\uD83D\\uDE00'"},
        {"'h\\u00e9\\0'", std::string("h\xC3\xA9\0", 4), "'h\\u00e9\\0'"},
    };
    for (const Case &c : cases) {
        const std::string literal = c.literal;
        SCOPED_TRACE(literal);
        EXPECT_TRUE(eval("echoText(" + literal + ") === " + c.backText).asBoolean());
        EXPECT_EQ(g_lastText, c.utf8);
        EXPECT_EQ(eval(literal).asString(), c.utf8);
        EXPECT_EQ(eval("({toString() { return " + literal + "; }})").asText(), c.utf8);

        // As a property name, both ways.
        se::Value object = eval("({[" + literal + "]: 1})");
        std::vector<std::string> names;
        ASSERT_TRUE(object.asObject()->ownPropertyNames(&names));
        ASSERT_EQ(names.size(), 1U);
        EXPECT_EQ(names[0], c.utf8);
        se::Value read;
        se::Value replaced = eval("({[" + std::string(c.backText) + "]: 1})");
        EXPECT_TRUE(replaced.asObject()->readProperty(c.utf8, &read));
        EXPECT_EQ(read.asInt32(), 1);
        ASSERT_TRUE(global->writeProperty("crossed", se::Value(c.utf8)));
        EXPECT_TRUE(eval("crossed === " + std::string(c.backText)).asBoolean());
        se::Value named = eval("({})");
        ASSERT_TRUE(named.asObject()->writeProperty(c.utf8, se::Value(2)));
        global->writeProperty("named", named);
        EXPECT_TRUE(eval("named[" + std::string(c.backText) + "] === 2 && Object.keys(named).length === 1").asBoolean());
    }
}

// Short texts are remembered by their string object: a native call always receives the string's own text,
// whatever strings crossed before it, after collections that may move strings, and in a machine booted after
// one whose strings lay at the same places.
TEST_F(EngineTest, RememberedTextsAreAlwaysTheStringsOwn) {
    const std::string crossAll =
        "var names = ['window', 'ds', 'default', '', 'h\\u00e9'];"
        "for (let i = 0; i < 300; ++i) names.push('n' + i, 'a name longer than the texts that are remembered ' + i);"
        "function crossAll() {"
        "  for (let k = 0; k < 3; ++k) for (const n of names) if (echoText(n) !== n) return n;"
        "  return 'all';"
        "}"
        "crossAll()";
    inTwoMachines([&](int machine) {
        engine->globalObject()->attachFunction("echoText", _SE(echoText));
        // The same script in both machines: its literals are likely to lie where the first machine's did.
        EXPECT_EQ(eval(crossAll).asString(), "all");
        gc();
        EXPECT_EQ(eval("crossAll()").asString(), "all");
        eval(machine == 0 ? "echoText('first machine')" : "echoText('later machine')");
        EXPECT_EQ(g_lastText, machine == 0 ? "first machine" : "later machine");
    });
}

// A property read by a literal name: one look-up that sees inherited and accessor properties, undefined and null
// reading as absent; the names' script strings are those of the machine running now.
TEST_F(EngineTest, PresentPropertiesReadByLiteralNames) {
    inTwoMachines([&](int) {
        se::Value object = eval("var base = { get inherited() { return 7; } }; var o = Object.create(base);"
                                "o.own = 'text'; o.none = undefined; o.nothing = null; o.zero = 0; o");
        ASSERT_TRUE(object.isObject());
        se::Value out(1);
        EXPECT_TRUE(se::readPresentProperty(object.asObject(), "own", &out));
        EXPECT_EQ(out.asString(), "text");
        EXPECT_TRUE(se::readPresentProperty(object.asObject(), "inherited", &out));
        EXPECT_EQ(out.asInt32(), 7);
        EXPECT_TRUE(se::readPresentProperty(object.asObject(), "zero", &out));
        EXPECT_TRUE(out.isNumber());
        for (const char *absent : {"none", "nothing", "missing"}) {
            EXPECT_FALSE(se::readPresentProperty(object.asObject(), absent, &out)) << absent;
            EXPECT_TRUE(out.isUndefined()) << absent;
        }
        // One buffer holding one name, then another: each read finds its own property.
        char buffer[16];
        std::strcpy(buffer, "own");
        EXPECT_TRUE(se::readPresentProperty(object.asObject(), buffer, &out));
        std::strcpy(buffer, "zero");
        EXPECT_TRUE(se::readPresentProperty(object.asObject(), buffer, &out));
        EXPECT_TRUE(out.isNumber()) << "the read of \"zero\" through a reused buffer";
        // The same names read together: each slot as its own read gives it, the present ones marked.
        static constexpr const char *kNames[] = {"own", "none", "inherited", "nothing", "zero", "missing"};
        se::Value several[6] = {se::Value(1), se::Value(1), se::Value(1), se::Value(1), se::Value(1), se::Value(1)};
        EXPECT_EQ(se::readPresentProperties(object.asObject(), kNames, 6, several), 0b10101U);
        EXPECT_EQ(several[0].asString(), "text");
        EXPECT_EQ(several[2].asInt32(), 7);
        EXPECT_TRUE(several[4].isNumber());
        for (int absent : {1, 3, 5}) EXPECT_TRUE(several[absent].isUndefined()) << kNames[absent];
    });
}

TEST_F(EngineTest, NumbersCrossBothWaysExactly) {
    se::ScopedHandleScope scope;
    engine->globalObject()->attachFunction("returnNumber", _SE(returnNumber));
    engine->globalObject()->attachFunction("echoNumber", _SE(echoNumber));
    struct Case {
        double value;
        const char *literal;
    } cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {0.5, "0.5"},
        {-7, "-7"},
        {2147483647.0, "2147483647"},
        {2147483648.0, "2147483648"},
        {-2147483648.0, "-2147483648"},
        {-2147483649.0, "-2147483649"},
        {4294967296.5, "4294967296.5"},
        {1e300, "1e300"},
        {-INFINITY, "-Infinity"},
        {NAN, "NaN"},
    };
    for (const Case &c : cases) {
        g_numberReturn = c.value;
        const std::string literal = c.literal;
        EXPECT_TRUE(eval("Object.is(returnNumber(), " + literal + ")").asBoolean()) << literal;
        EXPECT_TRUE(eval("Object.is(echoNumber(" + literal + "), " + literal + ")").asBoolean()) << literal;
    }
}

TEST_F(EngineTest, ReturnValuesCrossIntoScript) {
    se::ScopedHandleScope scope;
    se::Object *global = engine->globalObject();
    global->attachFunction("returnBig", _SE(returnBig));
    global->attachFunction("returnNulString", _SE(returnNulString));
    global->attachFunction("lengthOfArgument", _SE(lengthOfArgument));

    g_bigReturn = int64_t{1} << 53;
    LogCapture capture;
    EXPECT_EQ(number("returnBig()"), 9007199254740992.0);
    const int left = se::internal::bigIntWarningsLeft();
    for (int i = 0; i < 120; ++i) eval("returnBig()");
    std::string log = capture.take();
    EXPECT_EQ(setest::countOf(log, "int64 value is out of range for double"), static_cast<size_t>(left + 1));
    EXPECT_EQ(se::internal::bigIntWarningsLeft(), 0);

    EXPECT_TRUE(eval("returnNulString() === 'ab\\0cd'").asBoolean()); // a return keeps its zero byte
    EXPECT_EQ(eval("({toString() { return 'shown'; }})").asText(), "shown");
    EXPECT_EQ(eval("({toString() { throw new Error('no'); }})").asText(), "[object Object]");
    se::Value withNul(std::string("ab\0cd", 5));
    se::Value fn;
    ASSERT_TRUE(global->readProperty("lengthOfArgument", &fn));
    se::Value out;
    ASSERT_TRUE(fn.asObject()->invoke(nullptr, {withNul}, &out));
    EXPECT_EQ(out.asDouble(), 5); // and as an argument the string keeps its full length

    // Script strings reach native code as UTF-8 and come back the same.
    EXPECT_EQ(eval("'h\\u00e9llo'").asString(), "h\xc3\xa9llo");
}
