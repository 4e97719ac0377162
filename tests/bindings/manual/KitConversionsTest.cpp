// The kit's converters and rows on a real script engine: records declared once (their three rules for missing
// properties, the copy of a wrapped record, their script forms and derived accessors), the converter tags, bound
// names composed from the unit's native path, and the math values' rejection and matrix rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/kit/jsb_math_conversions.h"

using setest::LogCapture;

namespace {

// A record of each rule for missing properties. Kept has a class of its own and no plain form; Reported is plain.
struct Kept {
    int32_t count{-1};
    std::string label{"none"};
    uint32_t bits{0};
};
struct Reported {
    float width{1};
    float height{2};
    std::string note{"-"};
};
struct Required {
    float a{0};
    float b{0};
};

// A native class whose members take the converter tags.
struct Gadget {
    uint32_t flags{0};
    std::optional<int32_t> maybe;
    std::function<int32_t(int32_t, const std::string &)> callback;
    Kept kept;
    static inline int64_t reserved = -1;

    int32_t call(int32_t n) { return callback ? callback(n, "text") : -100; }
    void reserve(uint32_t size) { reserved = size; }
    float sum(jsb::kit::TypedView<float> view) {
        float total = 0;
        for (size_t i = 0; i < view.count; ++i) total += view.data[i];
        return total;
    }
    std::string pickText(const std::string &text) { return "text " + text; }
    int32_t pickNumbers(int32_t a, int32_t b) { return a + b; }
    int32_t none() { return 0; }
    static int32_t twice(int32_t v) { return 2 * v; }
    // Two numeric forms with a flag, as a node's setPositionInternal has; `moved` says which form ran with what.
    float moved{0};
    void moveTo(float x, float y, bool flag) { moved = x + y + (flag ? 100.0F : 0.0F); }
    void moveTo(float x, float y, float z, bool flag) { moved = 1000.0F + x + y + z + (flag ? 100.0F : 0.0F); }
    // A numeric form of two arguments after a form of two that is not numeric.
    std::string placeText(const std::string &text, float at) { return text + " at " + std::to_string(int(at)); }
    float placeNumbers(float a, float b) { return a + b; }
};

// An element whose conversion to script runs a full collection, as any allocation may.
struct Collecting {
    int32_t value{0};
};
struct CollectingPair {
    Collecting first;
    Collecting second;
};

// A class of one constructor form with a setter-only accessor.
struct Dial {
    Dial(int32_t start, std::string unit) : level(start), unit(std::move(unit)) {}
    int32_t level;
    std::string unit;
    void setLabel(const std::string &label) { unit = label; }
    std::string read() { return std::to_string(level) + " " + unit; }
};

} // namespace

template <>
struct jsb::kit::Record<Kept> : jsb::kit::RecordTraits<Kept> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(count), JSB_FIELD(label), JSB_FIELD(bits));
};
template <>
struct jsb::kit::Record<Reported> : jsb::kit::RecordTraits<Reported> {
    static constexpr const char *name = "Reported";
    static constexpr Absent absent = Absent::Report;
    static constexpr bool plain = true;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(note));
};
template <>
struct jsb::kit::Record<Required> : jsb::kit::RecordTraits<Required> {
    static constexpr const char *name = "Required";
    static constexpr Absent absent = Absent::Fail;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(a), JSB_FIELD(b));
};

template <>
struct jsb::kit::Conv<Collecting> {
    static constexpr bool fallible = false;
    static bool from(const se::Value &v, Collecting &out) {
        out.value = v.asInt32();
        return true;
    }
    static bool to(const Collecting &value, se::Value &out) {
        se::ScriptEngine::instance()->garbageCollect();
        out.assignInt32(value.value);
        return true;
    }
};
template <>
struct jsb::kit::Record<CollectingPair> : jsb::kit::RecordTraits<CollectingPair> {
    static constexpr bool plain = true;
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(first), JSB_FIELD(second));
};

namespace {

using namespace jsb::kit;

constexpr const char *kTestUnit = "tests/bindings/manual/KitConversionsTest.cpp";

constexpr Row kKeptNew = JSB_NEW_ANY(Kept);
constexpr Row kPickForms[] = {
    JSB_FORM(0, &Gadget::pickText),
    JSB_FORM(3, &Gadget::pickNumbers),
};
constexpr Row kMoveToForms[] = {
    JSB_FORM(0, static_cast<void (Gadget::*)(float, float, bool)>(&Gadget::moveTo)),
    JSB_FORM(1, static_cast<void (Gadget::*)(float, float, float, bool)>(&Gadget::moveTo)),
};
constexpr Row kPlaceForms[] = {
    JSB_FORM(0, &Gadget::placeText),
    JSB_FORM(1, &Gadget::placeNumbers),
};
constexpr Row kGadgetForms[] = {JSB_NEW(0, Gadget)};
constexpr Row kGadgetNew = JSB_CONSTRUCTORS(kGadgetForms);
constexpr Row kGadgetRows[] = {
    JSB_ACCESSOR_AS(flags, As<int32_t>, &Gadget::flags),
    JSB_ACCESSOR(maybe, &Gadget::maybe),
    JSB_ACCESSOR(callback, &Gadget::callback),
    JSB_ACCESSOR(kept, &Gadget::kept),
    JSB_METHOD(call, &Gadget::call),
    JSB_METHOD_WITH(reserve, Default, Args<Size>, &Gadget::reserve),
    JSB_METHOD(sum, &Gadget::sum),
    JSB_OVERLOADS(pick, kPickForms),
    JSB_OVERLOADS(moveTo, kMoveToForms),
    JSB_OVERLOADS(place, kPlaceForms),
    JSB_ACCESSOR(moved, &Gadget::moved),
    JSB_METHOD(none, &Gadget::none),
    JSB_STATIC(twice, &Gadget::twice),
};
constexpr Row kDialNew = JSB_NEW_EXACT(Dial, int32_t, std::string);
constexpr Row kDialRows[] = {
    JSB_SETTER(label, &Dial::setLabel),
    JSB_METHOD(read, &Dial::read),
};
constexpr ClassDef kClasses[] = {
    classOf<Kept>("Kept", "Kept", &kKeptNew, recordRows<Kept>),
    classOf<Gadget>("Gadget", "Gadget", &kGadgetNew, kGadgetRows),
    classOf<Dial>("Dial", "Dial", &kDialNew, kDialRows),
};
// Bound names of another native namespace than the core unit's.
constinit Unit g_unit{kTestUnit, "kitTest", "qz_gfx", kClasses};

class KitTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration([](se::Object *global) { return g_unit.registerAll(global); });
    }
    template <typename T>
    bool from(const std::string &source, T &out) {
        return Conv<T>::from(eval(source), out);
    }
};

TEST_F(KitTest, RecordsReadPlainObjectsByTheirRuleForMissingProperties) {
    se::ScopedHandleScope scope;
    {
        LogCapture log;
        Kept kept;
        EXPECT_TRUE(from("({count: 3})", kept));
        EXPECT_EQ(kept.count, 3);
        EXPECT_EQ(kept.label, "none") << "a missing property keeps its field";
        EXPECT_TRUE(from("({count: null, bits: -1})", kept));
        EXPECT_EQ(kept.count, 3) << "null keeps the field as well";
        EXPECT_EQ(kept.bits, 0xFFFFFFFFU);
        EXPECT_FALSE(from("({label: {}, count: 9})", kept)) << "a fallible field that fails fails the record";
        EXPECT_EQ(kept.count, 9) << "every field is read whatever an earlier one did";
        EXPECT_FALSE(from("5", kept));
        EXPECT_EQ(log.take(), "") << "this record keeps missing fields silently and has no rejection text";
    }
    {
        LogCapture log;
        Reported reported;
        EXPECT_TRUE(from("({width: 5, note: {}})", reported)) << "reported, and the record still converts";
        EXPECT_EQ(reported.width, 5);
        EXPECT_EQ(reported.height, 2);
        EXPECT_FALSE(from("'x'", reported));
        EXPECT_EQ(reported.width, 5);
        const std::string text = log.take();
        EXPECT_NE(text.find("Function: set_member_field"), std::string::npos) << text;
        EXPECT_NE(text.find("Property 'height' is not set"), std::string::npos) << text;
        EXPECT_EQ(text.find("Property 'width'"), std::string::npos) << text;
        EXPECT_NE(text.find("Convert property 'note' failed"), std::string::npos) << text;
        EXPECT_NE(text.find("Convert parameter to Reported failed!"), std::string::npos) << text;
    }
    {
        LogCapture log;
        Required required;
        EXPECT_FALSE(from("({a: 1})", required));
        const std::string text = log.take();
        const size_t missing = text.find("Property 'b' is not set");
        EXPECT_NE(missing, std::string::npos) << text;
        EXPECT_NE(text.find("Convert parameter to Required failed!", missing), std::string::npos) << text;
    }
}

TEST_F(KitTest, RecordsCopyWrappedRecordsAndGoToScriptByTheirForm) {
    se::ScopedHandleScope scope;
    // The accessors of the record's class come from its field list.
    EXPECT_EQ(eval("var k = new kitTest.Kept(); [k.count, k.label, k.bits].join()").asString(), "-1,none,0");
    eval("k.count = 12; k.label = 'twelve';");
    Kept kept;
    EXPECT_TRUE(from("k", kept));
    EXPECT_EQ(kept.count, 12);
    EXPECT_EQ(kept.label, "twelve");
    EXPECT_FALSE(from("new jsb.Vec3(1, 2, 3)", kept)) << "a wrapped object of another class is no Kept";

    se::Value out;
    ASSERT_TRUE(Conv<Reported>::to(Reported{3, 4, "n"}, out));
    engine->globalObject()->writeProperty("plain", out);
    EXPECT_EQ(eval("Object.keys(plain).join() + ':' + plain.width + ',' + plain.height").asString(),
              "width,height,note:3,4");
    ASSERT_TRUE(Conv<Kept>::to(Kept{7, "seven", 1}, out));
    engine->globalObject()->writeProperty("copy", out);
    EXPECT_EQ(eval("(copy instanceof kitTest.Kept) + ':' + copy.count + copy.label").asString(), "true:7seven");

    // A record field without a plain form is a view of the field, the same object while it lives.
    EXPECT_EQ(number("var g = new kitTest.Gadget(); var view = g.kept; view.count = 41; g.kept.count"), 41);
    EXPECT_TRUE(eval("g.kept === view").asBoolean());
    EXPECT_EQ(number("view = null; g = null; __jsb_gc__(); 1"), 1);
}

TEST_F(KitTest, TagsConvertAsTheirMembersNeed) {
    se::ScopedHandleScope scope;
    eval("var g = new kitTest.Gadget();");
    // An unsigned field shown signed.
    EXPECT_EQ(number("g.flags = -1; g.flags"), -1);
    EXPECT_EQ(number("g.flags = 4294967304; g.flags"), 8);
    // Optionals: undefined and null are empty.
    EXPECT_TRUE(eval("g.maybe === undefined").asBoolean());
    EXPECT_EQ(number("g.maybe = 5; g.maybe"), 5);
    EXPECT_TRUE(eval("g.maybe = null; g.maybe === undefined").asBoolean());
    // Script callables: called with the member's this-object, arguments and result converted; null clears.
    EXPECT_EQ(number("var f = function (n, s) { return this === g ? n * 2 + s.length : -1; }; g.callback = f; g.call(3)"),
              10);
    EXPECT_TRUE(eval("g.callback === f").asBoolean()) << "the script function comes back as it was given";
    EXPECT_EQ(number("g.callback = null; g.call(3)"), -100);
    {
        LogCapture log;
        eval("g.callback = 5;");
        EXPECT_NE(log.take().find("Function: js_qz_gfx_Gadget_callback_set"), std::string::npos);
    }
    // Typed-array views: any element type, a partial trailing element dropped; anything else fails.
    EXPECT_EQ(number("g.sum(new Float32Array([1, 2, 3.5]))"), 6.5);
    EXPECT_EQ(number("g.sum(new Uint8Array(9))"), 0);
    EXPECT_TRUE(eval("g.sum([1, 2]) === undefined").asBoolean());
}

TEST_F(KitTest, SizesFromScriptAreWholeNumbersInTheTargetsRange) {
    se::ScopedHandleScope scope;
    eval("var g = new kitTest.Gadget();");
    struct Case {
        const char *value;
        int64_t reserved; // -1: refused
    };
    const Case cases[] = {
        {"0", 0},           {"7", 7},           {"4294967295", 4294967295LL}, {"7n", 7},
        {"-1", -1},         {"1.5", -1},        {"NaN", -1},                 {"Infinity", -1},
        {"4294967296", -1}, {"-0.5", -1},       {"'8'", -1},                 {"undefined", -1},
        {"null", -1},       {"({})", -1},       {"-3n", -1},                 {"true", -1},
    };
    for (const Case &c : cases) {
        Gadget::reserved = -1;
        LogCapture log;
        eval(std::string("g.reserve(") + c.value + ")");
        const std::string text = log.take();
        EXPECT_EQ(Gadget::reserved, c.reserved) << c.value;
        const bool refused = text.find("Function: js_qz_gfx_Gadget_reserve\n") != std::string::npos &&
                             text.find("Error processing arguments") != std::string::npos;
        EXPECT_EQ(refused, c.reserved < 0) << c.value << "\n" << text;
    }
}

TEST_F(KitTest, BoundNamesComeFromTheUnitsNativePath) {
    se::ScopedHandleScope scope;
    eval("var g = new kitTest.Gadget();");
    struct Case {
        const char *source;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"g.none(1)", {"wrong number of arguments: 1, was expecting 0", "Failed to invoke js_qz_gfx_Gadget_none\n"}},
        {"kitTest.Gadget.twice(1, 2)", {"Failed to invoke js_qz_gfx_Gadget_twice_static\n"}},
        {"g.pick({})", {"Function: js_qz_gfx_Gadget_pick__SWIG_0\n", "wrong number of arguments: 1\n",
                        "Failed to invoke js_qz_gfx_Gadget_pick\n"}},
        {"new kitTest.Gadget(1)", {"Illegal arguments for construction of Gadget", "Failed to invoke js_new_qz_gfx_Gadget\n"}},
        {"kitTest.Gadget.prototype.none.call(new jsb.Vec3())",
         {"Function: js_qz_gfx_Gadget_none\n", "Error processing arguments", "Failed to invoke js_qz_gfx_Gadget_none\n"}},
        {"Object.getOwnPropertyDescriptor(kitTest.Gadget.prototype, 'maybe').get.call(new jsb.Vec2())",
         {"Function: js_qz_gfx_Gadget_maybe_get\n"}},
    };
    for (const Case &c : cases) {
        LogCapture log;
        eval(c.source);
        const std::string text = log.take();
        size_t at = 0;
        for (const std::string &line : c.lines) {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.source << ": missing or out of order: " << line << "\n" << text;
            if (found != std::string::npos) at = found + line.size();
        }
        EXPECT_NE(text.find(kTestUnit), std::string::npos) << c.source << "\n" << text;
    }
    EXPECT_EQ(eval("g.pick('a')").asString(), "text a");
    EXPECT_EQ(number("g.pick(2, 3)"), 5);
}

// Overloads with numeric forms take the first form of the call's count straight from V8 when every argument is a
// number or a flag; anything else, and a later form of the same count, goes through the forms in order as before.
TEST_F(KitTest, OverloadsWithNumericFormsChooseTheirFormByCountAndKeepTheOrderOfForms) {
    se::ScopedHandleScope scope;
    eval("var g = new kitTest.Gadget();");
    const struct {
        const char *call;
        double moved;
    } cases[] = {
        {"g.moveTo(1, 2, true)", 103},
        {"g.moveTo(1, 2, false)", 3},
        {"g.moveTo(1.5, 2, 0)", 3.5},
        {"g.moveTo(1, 2, 3, true)", 1106},
        {"g.moveTo(1, 2, 3, false)", 1006},
        {"g.moveTo(1, 2, 3, 1)", 1106},
        {"g.moveTo('4', 2, true)", 106}, // not a number: the form's own conversion
    };
    for (const auto &c : cases) {
        LogCapture log;
        eval(c.call);
        EXPECT_EQ(number("g.moved"), c.moved) << c.call;
        EXPECT_EQ(log.take(), "") << c.call;
    }
    {
        LogCapture log;
        eval("g.moveTo(1, 2)");
        const std::string text = log.take();
        EXPECT_NE(text.find("wrong number of arguments: 2"), std::string::npos) << text;
        EXPECT_NE(text.find("Failed to invoke js_qz_gfx_Gadget_moveTo\n"), std::string::npos) << text;
        EXPECT_EQ(number("g.moved"), 106) << "no form ran";
    }
    {
        LogCapture log;
        eval("kitTest.Gadget.prototype.moveTo.call(new jsb.Vec3(), 1, 2, true)");
        EXPECT_NE(log.take().find("Error processing arguments"), std::string::npos) << "a foreign receiver";
    }
    // The first form of two arguments takes text: numbers do not skip it for the numeric form after it.
    EXPECT_EQ(eval("g.place('a', 2)").asString(), "a at 2");
    EXPECT_EQ(eval("g.place(1, 2)").asString(), "1 at 2");
}

TEST_F(KitTest, SetterOnlyAccessorsReadUndefinedAndOneFormConstructorsCheckTheCount) {
    se::ScopedHandleScope scope;
    eval("var d = new kitTest.Dial(3, 'px');");
    EXPECT_EQ(eval("d.read()").asString(), "3 px");
    EXPECT_TRUE(eval("d.label").isUndefined());
    EXPECT_TRUE(eval("Object.getOwnPropertyDescriptor(kitTest.Dial.prototype, 'label').get").isUndefined());
    eval("d.label = 'em';");
    EXPECT_EQ(eval("d.read()").asString(), "3 em");
    {
        LogCapture log;
        eval("d.label = {};");
        const std::string text = log.take();
        EXPECT_NE(text.find("Function: js_qz_gfx_Dial_label_set\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Failed to invoke js_qz_gfx_Dial_label_set\n"), std::string::npos) << text;
    }
    EXPECT_EQ(eval("d.read()").asString(), "3 em") << "a setter whose value fails is not called";
    const std::pair<const char *, const char *> counts[] = {{"new kitTest.Dial(3)", "1"},
                                                            {"new kitTest.Dial(3, 'a', 4)", "3"}};
    for (const auto &[source, given] : counts) {
        LogCapture log;
        eval(std::string("var half = ") + source + ";");
        const std::string text = log.take();
        const std::string count = std::string("wrong number of arguments: ") + given + ", was expecting 2";
        EXPECT_NE(text.find(count), std::string::npos) << source << "\n" << text;
        EXPECT_NE(text.find("Failed to invoke js_new_qz_gfx_Dial\n"), std::string::npos) << source << "\n" << text;
        EXPECT_EQ(text.find("Illegal arguments"), std::string::npos) << source;
        // Without a native object its members do nothing, silently.
        LogCapture quiet;
        EXPECT_TRUE(eval("half.read()").isUndefined()) << source;
        eval("half.label = 'x';");
        EXPECT_EQ(quiet.take(), "") << source;
    }
}

TEST_F(KitTest, MathValuesRejectNonObjectsWithTheirOwnTextAndMatricesFallBackToTheIdentity) {
    se::ScopedHandleScope scope;
    struct Rejection {
        const char *source;
        std::function<bool(const se::Value &)> convert;
        const char *text;
    };
    qz::Vec2 v2;
    qz::Vec3 v3;
    qz::Vec4 v4;
    qz::Quaternion q;
    qz::Color color;
    qz::Mat3 m3;
    qz::Mat4 m4;
    const Rejection rejections[] = {
        {"5", [&](const se::Value &v) { return Conv<qz::Vec3>::from(v, v3); }, "Convert parameter to Vec3 failed!"},
        {"'x'", [&](const se::Value &v) { return Conv<qz::Vec2>::from(v, v2); }, "Convert parameter to Vec2 failed!"},
        {"null", [&](const se::Value &v) { return Conv<qz::Vec4>::from(v, v4); }, "Convert parameter to Vec4 failed!"},
        {"true", [&](const se::Value &v) { return Conv<qz::Quaternion>::from(v, q); },
         "Convert parameter to Quaternion failed!"},
        {"5", [&](const se::Value &v) { return Conv<qz::Color>::from(v, color); }, "Convert parameter to Color failed!"},
        {"5", [&](const se::Value &v) { return Conv<qz::Mat3>::from(v, m3); }, "Convert parameter to Matrix3 failed!"},
        {"undefined", [&](const se::Value &v) { return Conv<qz::Mat4>::from(v, m4); },
         "Convert parameter to Matrix4 failed!"},
    };
    for (const Rejection &r : rejections) {
        LogCapture log;
        EXPECT_FALSE(r.convert(eval(r.source))) << r.text;
        const std::string text = log.take();
        EXPECT_NE(text.find("Function: sevalue_to_native"), std::string::npos) << text;
        EXPECT_NE(text.find(r.text), std::string::npos) << text;
    }

    EXPECT_TRUE(from("({r: 300, g: -1, b: 0, a: 255})", color));
    EXPECT_EQ((std::vector<int>{color.r, color.g, color.b, color.a}), (std::vector<int>{44, 255, 0, 255}));

    // Matrices: a missing element gives the identity silently, one that is no number with the tagged line.
    const std::string elements = "var e = {}; for (let k = 0; k < 15; ++k) e['m' + (k < 10 ? '0' : '') + k] = k + 2;";
    eval(elements);
    {
        LogCapture log;
        m4.m[0] = 5;
        EXPECT_FALSE(from("e", m4));
        EXPECT_EQ(m4, qz::Mat4());
        EXPECT_EQ(log.take(), "");
    }
    {
        LogCapture log;
        m4.m[0] = 5;
        EXPECT_FALSE(from("e.m15 = 1; e.m07 = 'x'; e", m4));
        EXPECT_EQ(m4, qz::Mat4());
        EXPECT_NE(log.take().find("[SE_ERROR]  (bindings/kit/jsb_kit.cpp, "), std::string::npos);
    }
    EXPECT_TRUE(from("e.m07 = 9; e", m4));
    EXPECT_EQ(m4.m[7], 9);
    EXPECT_EQ(m4.m[15], 1);
    // A typed array fills the elements in storage order; a shorter one leaves the rest.
    EXPECT_TRUE(from("new Float32Array([3, 3, 3, 3])", m4));
    EXPECT_EQ(m4.m[3], 3);
    EXPECT_EQ(m4.m[4], 6);
    // A view of a detached buffer has no bytes: the matrix stays as it was.
    EXPECT_TRUE(from("var memory = new WebAssembly.Memory({initial: 1}); var view = new Float32Array(memory.buffer);"
                     "memory.grow(1); view",
                     m4));
    EXPECT_EQ(m4.m[3], 3);
    EXPECT_EQ(m4.m[4], 6);

    // In a constructor form the rejection comes before the form's own lines.
    LogCapture log;
    eval("new jsb.Quat(5, 1)");
    const std::string text = log.take();
    const size_t rejected = text.find("Convert parameter to Vec3 failed!");
    EXPECT_NE(rejected, std::string::npos) << text;
    EXPECT_NE(text.find("Function: js_new_qz_Quaternion__SWIG_4", rejected), std::string::npos) << text;
}

// Arrays and plain records made for script are held while they are filled: a collection between two elements
// (any allocation may run one) leaves every element in place.
TEST_F(KitTest, ResultsFilledForScriptSurviveACollectionOnTheWay) {
    se::ScopedHandleScope scope;
    // Each result is handed to script at once: results themselves are not rooted.
    se::Value array;
    ASSERT_TRUE((Conv<std::vector<Collecting>>::to({{1}, {2}, {3}}, array)));
    engine->globalObject()->writeProperty("filledArray", array);
    se::Value record;
    ASSERT_TRUE(Conv<CollectingPair>::to(CollectingPair{{4}, {5}}, record));
    engine->globalObject()->writeProperty("filledRecord", record);
    EXPECT_EQ(eval("String(filledArray)").asString(), "1,2,3");
    EXPECT_EQ(eval("JSON.stringify(filledRecord)").asString(), "{\"first\":4,\"second\":5}");
}

// An array whose length was set far beyond what it holds is refused before anything is allocated for it; one of
// the same elements and a plain length converts.
TEST_F(KitTest, ArraysOfHolesLongerThanAnyBackingStoreAreRefused) {
    se::ScopedHandleScope scope;
    eval("var hollow = [1, 2]; hollow.length = 4294967295; var wide = [1, 2]; wide.length = 134217729;");
    for (const char *source : {"hollow", "wide"}) {
        std::vector<int32_t> numbers{7};
        std::vector<unsigned char> bytes{7};
        qz::Value value;
        LogCapture log;
        const bool numbersRead = from(source, numbers);
        const bool bytesRead = from(source, bytes);
        const bool valueRead = from(source, value);
        const std::string text = log.take();
        EXPECT_FALSE(numbersRead) << source;
        EXPECT_EQ(numbers, std::vector<int32_t>{7}) << source; // a failed conversion leaves it as it was
        EXPECT_FALSE(bytesRead) << source;
        EXPECT_FALSE(valueRead) << source;
        EXPECT_NE(text.find("[warn] failed to convert to qzstd::vector"), std::string::npos) << text;
        EXPECT_NE(text.find("type error, ArrayBuffer/TypedArray/Array expected!"), std::string::npos) << text;
    }
    std::vector<int32_t> numbers;
    EXPECT_TRUE(from("var short = [1, 2]; short.length = 3; short", numbers));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 0}));
}

// Engine values from script: one that holds itself (directly or through an array) and one nesting deeper than the
// conversion goes are refused with their message, whatever the depth, before the native stack could run out; a
// value at the limit converts, and one object reached through two parents is copied for each.
TEST_F(KitTest, EngineValuesThatHoldThemselvesOrNestTooDeepAreRefused) {
    se::ScopedHandleScope scope;
    eval("function chain(n, arrays) {"
         "  var top = arrays ? [] : {}, at = top;"
         "  for (var i = 1; i < n; ++i) { var next = arrays ? [] : {}; if (arrays) at.push(next); else at.a = next;"
         "    at = next; }"
         "  return top; }"
         "var self = { name: 'o' }; self.self = self;"
         "var ring = [1, { inner: [2] }]; ring[1].inner.push(ring);"
         "var shared = { x: 1 }; var twice = { a: shared, b: [shared, shared] };");
    const std::string tooDeep = "value nests deeper than 1000 objects and arrays";
    const struct {
        const char *source;
        std::string message;
    } refused[] = {
        {"self", "value holds itself"},
        {"ring", "value holds itself"},
        {"[self]", "value holds itself"},
        {"chain(1001, false)", tooDeep},
        {"chain(100000, false)", tooDeep},
        {"chain(100000, true)", tooDeep},
    };
    for (const auto &c : refused) {
        qz::Value value(7);
        qz::ValueMap map{{"old", qz::Value(1)}};
        LogCapture log;
        const bool valueRead = from(c.source, value);
        const bool mapRead = from(c.source, map);
        const std::string text = log.take();
        EXPECT_FALSE(valueRead) << c.source;
        EXPECT_EQ(value, qz::Value(7)) << c.source;
        EXPECT_FALSE(mapRead) << c.source;
        EXPECT_TRUE(map.empty()) << c.source; // never a part of the value
        EXPECT_EQ(setest::countOf(text, c.message), 2U) << c.source << "\n" << text;
    }

    qz::Value deepest;
    ASSERT_TRUE(from("chain(1000, false)", deepest));
    size_t depth = 0;
    for (const qz::Value *at = &deepest; at && at->getType() == qz::Value::Type::MAP; ++depth) {
        const qz::ValueMap &level = at->asValueMap();
        const auto next = level.find("a");
        at = next != level.end() ? &next->second : nullptr;
    }
    EXPECT_EQ(depth, 1000U);

    qz::Value copies;
    ASSERT_TRUE(from("twice", copies));
    const qz::Value one(qz::ValueMap{{"x", qz::Value(1.0)}}); // whole numbers arrive as doubles
    EXPECT_EQ(copies.asValueMap().at("a"), one);
    EXPECT_EQ(copies.asValueMap().at("b"), qz::Value(qz::ValueVector{one, one}));
}

} // namespace

namespace {

// Engine values: a script number is a double whole or not, a big integer is refused and leaves the value, and a
// byte has no script form; an element without one ends the conversion of its list or map.
TEST_F(KitTest, EngineValuesKeepTheirKindAndRefuseWhatHasNoForm) {
    se::ScopedHandleScope scope;
    using T = qz::Value::Type;
    for (const char *source : {"7", "2.5", "-0", "4294967296"}) {
        qz::Value value;
        ASSERT_TRUE(from(source, value)) << source;
        EXPECT_EQ(value.getType(), T::DOUBLE) << source;
        EXPECT_EQ(value.asDouble(), eval(source).asDouble()) << source;
    }
    qz::Value map;
    ASSERT_TRUE(from("({ a: 1, b: 'x', c: [true] })", map));
    ASSERT_EQ(map.getType(), T::MAP);
    EXPECT_EQ(map.asValueMap().at("a").getType(), T::DOUBLE);
    EXPECT_EQ(map.asValueMap().at("b").asString(), "x");
    ASSERT_EQ(map.asValueMap().at("c").getType(), T::VECTOR);
    EXPECT_TRUE(map.asValueMap().at("c").asValueVector().at(0).asBool());

    qz::Value kept("kept");
    {
        LogCapture log;
        EXPECT_FALSE(from("10n", kept));
        const std::string text = log.take();
        EXPECT_NE(text.find("Function: sevalue_to_native\n"), std::string::npos) << text;
        EXPECT_NE(text.find("type not supported!"), std::string::npos) << text;
    }
    EXPECT_EQ(kept.asString(), "kept");

    se::Value out(5);
    {
        LogCapture log;
        EXPECT_FALSE(Conv<qz::Value>::to(qz::Value(static_cast<unsigned char>(3)), out));
        const std::string text = log.take();
        EXPECT_NE(text.find("E/ Could not the way to convert qz::Value::Type (1) type!"), std::string::npos) << text;
    }
    EXPECT_EQ(out.asInt32(), 5) << "a byte leaves the script value as it was";
    qz::ValueMapIntKey withByte{{1, qz::Value(2.0)}, {2, qz::Value(static_cast<unsigned char>(1))}};
    qz::ValueVector listWithByte{qz::Value(1.0), qz::Value(static_cast<unsigned char>(1))};
    for (const qz::Value &holder : {qz::Value(withByte), qz::Value(listWithByte)}) {
        LogCapture log;
        EXPECT_FALSE(Conv<qz::Value>::to(holder, out));
        log.take();
        EXPECT_TRUE(out.isUndefined());
    }

    ASSERT_TRUE(Conv<qz::Value>::to(qz::Value(qz::ValueMap{{"", qz::Value(1.0)}, {"k", qz::Value(2.0)}}), out));
    engine->globalObject()->writeProperty("converted", out);
    EXPECT_EQ(eval("JSON.stringify(converted)").asString(), "{\"k\":2}");
    ASSERT_TRUE(Conv<qz::Value>::to(qz::Value(qz::ValueMapIntKey{{-5, qz::Value(true)}, {12, qz::Value("t")}}), out));
    engine->globalObject()->writeProperty("converted", out);
    EXPECT_EQ(eval("Object.keys(converted).sort().join(',')").asString(), "-5,12");
}

} // namespace
