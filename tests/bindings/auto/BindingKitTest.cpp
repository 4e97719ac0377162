// The binding kit and the core unit's registration on a real script engine: totals against the unit's table,
// integer conversions, copies returned by value, which script object a native object handed out again gives,
// data-holder ownership and what tear-down leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bindings/auto/jsb_nerova_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/kit/jsb_kit.h"
#include "bindings/manual/jsb_module_register.h"
#include "math/Vec2.h"

namespace {

// A record with a field list but no plain-object form: results by value become script objects over copies.
struct Probe {
    static inline int alive = 0;
    static inline int made = 0;
    float value{0};
    Probe() { ++alive, ++made; }
    Probe(const Probe &o) : value(o.value) { ++alive, ++made; }
    ~Probe() { --alive; }
    static Probe make() { return Probe(); }
};

} // namespace

template <>
struct jsb::kit::Record<Probe> : jsb::kit::RecordTraits<Probe> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(value));
};

namespace {

constexpr const char *kTestUnit = "tests/bindings/auto/BindingKitTest.cpp";

constexpr jsb::kit::Row kProbeRows[] = {JSB_STATIC(make, &Probe::make)};
constexpr jsb::kit::ClassDef kProbeClasses[] = {jsb::kit::classOf<Probe>("Probe", "Probe", nullptr, kProbeRows)};
constinit jsb::kit::Unit g_probeUnit{kTestUnit, "kitTest", "qz", kProbeClasses};
jsb::kit::Unit &probeUnit() { return g_probeUnit; }

// One member of each row kind, for what the class records of them (the API reference lists those records).
struct Gadget {
    int width{0};
    int scale{1};
    Gadget(int w, int s) : width(w), scale(s) {}
    int area() const { return width * scale; }
    int grow(int by) { return width += by; }
    int growTimes(int by, int times) { return width += by * times; }
    int getScale() const { return scale; }
    void setScale(int s) { scale = s; }
    static int count() { return 3; }
};
bool anyCountBody(se::CallState &, const jsb::kit::Row &) { return true; }
constexpr jsb::kit::Row kGrowForms[] = {JSB_FORM(0, &Gadget::growTimes), JSB_FORM(1, &Gadget::grow)};
constexpr jsb::kit::Row kGadgetRows[] = {
    JSB_METHOD(area, &Gadget::area),
    JSB_OVERLOADS(grow, kGrowForms),
    JSB_CUSTOM(Method, "anything", anyCountBody),
    JSB_ACCESSOR(width, &Gadget::width),
    JSB_GETTER(readScale, &Gadget::getScale),
    JSB_SETTER(writeScale, &Gadget::setScale),
    JSB_STATIC(count, &Gadget::count),
};
constexpr jsb::kit::Row kGadgetNew = JSB_NEW_EXACT(Gadget, int, int);
constexpr jsb::kit::ClassDef kGadgetClasses[] = {
    jsb::kit::classOf<Gadget>("Gadget", "Gadget", &kGadgetNew, kGadgetRows)};
constinit jsb::kit::Unit g_gadgetUnit{kTestUnit, "kitTest", "qz", kGadgetClasses};

// A polymorphic class and a subclass of it that has no class of its own: its objects go to script as the base.
struct Shape {
    virtual ~Shape() = default;
    int sides{3};
};
struct Square : Shape {
    Square() { sides = 4; }
};
constexpr jsb::kit::Row kShapeRows[] = {JSB_ACCESSOR(sides, &Shape::sides)};
constexpr jsb::kit::ClassDef kShapeClasses[] = {jsb::kit::classOf<Shape>("Shape", "Shape", nullptr, kShapeRows)};
constinit jsb::kit::Unit g_shapeUnit{kTestUnit, "kitTest", "qz", kShapeClasses};

class CoreUnitEngine : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        boot();
    }
    void boot() {
        engine->queueRegistration(register_all_nerova);
        engine->queueRegistration([](se::Object *global) { return probeUnit().registerAll(global); });
        engine->queueRegistration([](se::Object *global) { return g_gadgetUnit.registerAll(global); });
        engine->queueRegistration([](se::Object *global) { return g_shapeUnit.registerAll(global); });
        ASSERT_TRUE(engine->boot());
    }
    void TearDown() override { engine.reset(); }
    double number(const std::string &source) {
        se::Value v;
        EXPECT_TRUE(engine->evalString(source.c_str(), source.size(), &v, "kit.js")) << source;
        return v.asDouble();
    }
    void collect() {
        for (int i = 0; i < 3; ++i) {
            engine->garbageCollect();
            engine->pumpPlatformTasks();
        }
    }
    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(CoreUnitEngine, ClassAndMemberTotalsMatchTheUnitsTable) {
    struct Totals {
        const char *cls;
        int prototypeMembers; // methods and accessors
        int statics;
    };
    // The unit's classes in registration order.
    const Totals expected[] = {
        {"Vec2", 0, 0},       {"Color", 0, 0},        {"Vec3", 0, 0},
        {"Vec4", 0, 0},       {"Mat3", 0, 0},         {"Mat4", 0, 0},
        {"Quat", 0, 0},       {"QZObject", 9, 1},     {"JSBNativeDataHolder", 1, 0},
        {"ICanvasGradient", 1, 0}, {"ICanvasRenderingContext2D", 33, 0}, {"CanvasGradient", 0, 0},
        {"CanvasRenderingContext2D", 11, 0},
        {"Device", 0, 11},    {"ISystemWindow", 7, 0}, {"ISystemWindowInfo", 7, 0},
        {"ISystemWindowManager", 5, 0}, {"FileUtils", 35, 1}, {"PlistParser", 2, 0},
    };
    const jsb::kit::Unit &unit = jsb::nerovaUnit();
    ASSERT_EQ(unit.classCount(), std::size(expected));
    int members = 0;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Totals &t = expected[i];
        EXPECT_STREQ(unit.classAt(i).script, t.cls);
        const std::string c = std::string("jsb.") + t.cls;
        EXPECT_EQ(number(setest::prototypeMembersOf(c)), t.prototypeMembers) << t.cls;
        EXPECT_EQ(number(setest::staticMembersOf(c)), t.statics) << t.cls;
        EXPECT_EQ(number(c + ".__isJSB === true && Object.getOwnPropertyDescriptor(" + c +
                         ", '__isJSB').writable === false ? 1 : 0"),
                  1)
            << t.cls;
        members += t.prototypeMembers + t.statics;
    }
    EXPECT_EQ(static_cast<int>(unit.memberCount()), members);
    EXPECT_EQ(members, 124);
}

TEST_F(CoreUnitEngine, TheClassRecordsEachRowWithItsKindAndTheCountsItDeclares) {
    const se::ScriptClass *cls = g_gadgetUnit.classNamed("Gadget");
    ASSERT_NE(cls, nullptr);
    std::vector<std::string> recorded;
    for (const se::MemberRecord &m : cls->members()) {
        std::string line = std::to_string(static_cast<int>(m.kind)) + " " + m.name;
        if (m.getter) line += " get";
        if (m.setter) line += " set";
        for (int count : m.argumentCounts) line += " " + std::to_string(count);
        recorded.push_back(line);
    }
    // Kinds: 0 constructor, 1 method, 2 static method, 3 accessor, 5 static value. A custom body declares no
    // count; the forms of an overload give theirs in ascending order, whatever order they are tried in.
    const std::vector<std::string> expected = {
        "0 Gadget 2", "5 __isJSB",    "1 area 0",       "1 grow 1 2",     "1 anything",
        "3 width get set", "3 readScale get", "3 writeScale set", "2 count 0",
    };
    EXPECT_EQ(recorded, expected);
    // What the records say is what the members do: the declared count passes, another is refused.
    EXPECT_EQ(number("var g = new kitTest.Gadget(2, 3); g.area()"), 6);
    EXPECT_EQ(number("g.grow(1); g.grow(1, 2); g.width"), 5);
    EXPECT_EQ(number("var h = new kitTest.Gadget(1); h.area() === undefined ? 1 : 0"), 1) << "no native object";
}

TEST_F(CoreUnitEngine, CopiesReturnedByValueDieWithTheirScriptObjects) {
    collect();
    const int before = Probe::alive;
    number("var kept = kitTest.Probe.make(); for (var i = 0; i < 100; ++i) kitTest.Probe.make(); 0");
    EXPECT_GE(Probe::alive, before + 1);
    collect();
    EXPECT_EQ(Probe::alive, before + 1) << "only the copy a script variable holds stays";
    number("kept = null; 0");
    collect();
    EXPECT_EQ(Probe::alive, before);
}

TEST_F(CoreUnitEngine, WrappingRunsTheCtorHookOnEveryNewScriptObjectAndReusesLiveOnes) {
    // The hook is looked up on the first wrapping of the class, so it is set before any.
    EXPECT_EQ(number("var runs = 0; kitTest.Probe.prototype._ctor = function () { ++runs; this.seen = runs; };"
                     "var a = kitTest.Probe.make(), b = kitTest.Probe.make(); runs"),
              2);
    EXPECT_EQ(number("a.seen === 1 && b.seen === 2 ? 1 : 0"), 1);
    // One native object keeps one script object while it lives; the hook runs for new script objects only.
    Probe native;
    se::ScopedHandleScope scope;
    se::Value first, second;
    bool reused = true;
    ASSERT_TRUE(jsb::kit::wrap(&native, first, jsb::kit::Hold::Raw, &reused));
    EXPECT_FALSE(reused);
    ASSERT_TRUE(jsb::kit::wrap(&native, second, jsb::kit::Hold::Raw, &reused));
    EXPECT_TRUE(reused);
    EXPECT_EQ(first.asObject(), second.asObject());
    EXPECT_EQ(number("runs"), 3);
}

// One native object handed to script, something done, and the object (or another) handed out again: the second
// hand-out gives the first script object exactly while that one lives and still wraps that native object, and a new
// script object otherwise. A wrapper whose holder was pointed at another native object (as the render unit reuses
// builder objects) is that object's wrapper from then on, and no longer the first one's.
TEST_F(CoreUnitEngine, HandingANativeObjectOutAgainGivesItsLiveScriptObjectOnly) {
    enum class Between { Nothing, Collected, Restarted, Retargeted };
    struct Case {
        const char *what;
        Between between;
        bool again; // the second hand-out is of the first native object (else of the other one)
        bool asSubclass; // the second hand-out is through the subclass's own type
        bool same;
    };
    const Case cases[] = {
        {"twice while it lives", Between::Nothing, true, false, true},
        {"through the subclass's type after the base class's", Between::Nothing, true, true, true},
        {"another native object", Between::Nothing, false, false, false},
        {"after its script object was collected", Between::Collected, true, false, false},
        {"after a restart", Between::Restarted, true, false, false},
        {"the native object its wrapper now holds", Between::Retargeted, false, false, true},
        {"the native object its wrapper held before", Between::Retargeted, true, false, false},
    };
    // Natives for every case, living past the engine: a wrapper never points at a freed one.
    static Square natives[2 * std::size(cases)];
    size_t next = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Square *first = &natives[next++];
        Square *other = &natives[next++];
        se::Object *wrapper = nullptr;
        {
            se::ScopedHandleScope scope;
            se::Value out;
            ASSERT_TRUE(jsb::kit::wrap(static_cast<Shape *>(first), out));
            wrapper = out.asObject();
            engine->globalObject()->writeProperty("first", out);
            EXPECT_EQ(number("first.mark = 1; first instanceof kitTest.Shape ? first.sides : 0"), 4);
        }
        switch (c.between) {
            case Between::Nothing: break;
            case Between::Collected:
                number("first = null; 0");
                collect();
                break;
            case Between::Restarted:
                engine->tearDown();
                boot();
                break;
            case Between::Retargeted: {
                auto *holder = dynamic_cast<se::RawRefPrivateObject *>(wrapper->privateObject());
                ASSERT_NE(holder, nullptr);
                holder->retarget(other);
                wrapper->followRetargetedNative();
                break;
            }
        }
        se::ScopedHandleScope scope;
        se::Value out;
        Square *second = c.again ? first : other;
        ASSERT_TRUE(c.asSubclass ? jsb::kit::wrap(second, out) : jsb::kit::wrap(static_cast<Shape *>(second), out));
        engine->globalObject()->writeProperty("second", out);
        EXPECT_EQ(number("second instanceof kitTest.Shape ? second.sides : 0"), 4);
        EXPECT_EQ(number("second.mark === 1 ? 1 : 0"), c.same ? 1 : 0);
        if (c.between == Between::Nothing || c.between == Between::Retargeted) {
            EXPECT_EQ(number("first === second ? 1 : 0"), c.same ? 1 : 0);
        }
        number("first = second = null; 0");
    }
}

TEST_F(CoreUnitEngine, TearDownForgetsTheClassesAndTheStoredPrototypes) {
    EXPECT_NE(se::ClassRegistry::get<qz::Vec2>(), nullptr);
    EXPECT_NE(jsb::nerovaUnit().protoNamed("Vec2"), nullptr);
    engine->tearDown();
    EXPECT_EQ(se::ClassRegistry::get<qz::Vec2>(), nullptr);
    EXPECT_EQ(jsb::nerovaUnit().classNamed("Vec2"), nullptr);
    EXPECT_EQ(jsb::nerovaUnit().protoNamed("FileUtils"), nullptr);
    // A second boot registers again into fresh classes.
    engine->queueRegistration(register_all_nerova);
    ASSERT_TRUE(engine->boot());
    EXPECT_NE(jsb::nerovaUnit().classNamed("Vec2"), nullptr);
    EXPECT_EQ(number("new jsb.Vec2(3, 4).underlyingData === undefined ? 1 : 0"), 1) << "no value bindings queued";
    EXPECT_EQ(number("jsb.Vec2.__isJSB ? 1 : 0"), 1);
}

TEST_F(CoreUnitEngine, ConvertersFollowTheirRulesPerKind) {
    auto value = [this](const std::string &source) {
        se::Value v;
        EXPECT_TRUE(engine->evalString(source.c_str(), source.size(), &v, "kit.js")) << source;
        return v;
    };
    using jsb::kit::Conv;
    {
        std::vector<std::string> out;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Conv<std::vector<std::string>>::from(value("[1, 'a', null, true]"), out));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, (std::vector<std::string>{"1", "a", "", ""}));
        EXPECT_NE(log.find("vector std::string convert error at 3"), std::string::npos) << log;
        EXPECT_EQ(log.find("convert error at 2"), std::string::npos) << log;
    }
    {
        std::vector<std::string> out{"kept"};
        EXPECT_TRUE(Conv<std::vector<std::string>>::from(se::Value(), out));
        EXPECT_TRUE(out.empty());
        out = {"a", "b"};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Conv<std::vector<std::string>>::from(se::Value(5), out));
        EXPECT_FALSE(Conv<std::vector<std::string>>::from(value("({length: 1})"), out));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("[warn] failed to convert to qzstd::vector"),
                  std::string::npos);
        EXPECT_EQ(out, (std::vector<std::string>{"a", "b"})) << "a value that is no array leaves the vector";
        EXPECT_TRUE(Conv<std::vector<std::string>>::from(value("new Proxy(['p', 'q'], {})"), out));
        EXPECT_EQ(out, (std::vector<std::string>{"p", "q"}));
    }
    struct BoolCase {
        const char *source;
        bool expected;
    };
    for (const BoolCase &c : {BoolCase{"undefined", false}, BoolCase{"null", false}, BoolCase{"0", false},
                              BoolCase{"NaN", true}, BoolCase{"-2", true}, BoolCase{"true", true}}) {
        bool out = !c.expected;
        EXPECT_TRUE(Conv<bool>::from(value(c.source), out));
        EXPECT_EQ(out, c.expected) << c.source;
    }
    {
        qz::ValueMap map;
        EXPECT_TRUE(Conv<qz::ValueMap>::from(value("({a: 1, b: 'x', c: [true, 2.5], d: {e: null}})"), map));
        EXPECT_EQ(map["a"].asInt(), 1);
        EXPECT_EQ(map["b"].asString(), "x");
        EXPECT_EQ(map["c"].asValueVector().size(), 2U);
        EXPECT_TRUE(map["d"].asValueMap()["e"].isNull());
        EXPECT_FALSE(Conv<qz::ValueMap>::from(value("({a: 1, f: function () {}})"), map));
        EXPECT_TRUE(map.empty()) << "a failed property empties the map";
    }
    {
        std::string text = "old";
        EXPECT_FALSE(Conv<std::string>::from(value("({})"), text));
        EXPECT_TRUE(Conv<std::string>::from(value("0.1"), text));
        EXPECT_EQ(text, "0.10000000000000001");
    }
}

TEST(ScriptIntegers, WrapAsTheScriptLanguageConvertsThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        int32_t asInt32;
        uint32_t asUint32;
    };
    const Case cases[] = {
        {nan, 0, 0},
        {inf, 0, 0},
        {-inf, 0, 0},
        {-1, -1, 0xFFFFFFFFU},
        {2.9, 2, 2},
        {-2.9, -2, 0xFFFFFFFEU},
        {2147483648.0, INT32_MIN, 0x80000000U},
        {4294967296.0 + 5, 5, 5},
        {-2147483649.0, INT32_MAX, 0x7FFFFFFFU},
        {1e20, 1661992960, 1661992960U},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(jsb::kit::wrapToInt32(c.in), c.asInt32) << c.in;
        EXPECT_EQ(jsb::kit::wrapToUint32(c.in), c.asUint32) << c.in;
    }
    EXPECT_EQ(static_cast<int64_t>(jsb::kit::wrapToUint64(-1.0)), -1);
    EXPECT_EQ(jsb::kit::wrapToUint64(nan), 0U);
}

// A boot of every unit makes only the classes its registrations need; a class is made, with its parents, when
// first read, and every member its class records (extensions by other units included) is then on it.
TEST(EveryUnit, AClassIsMadeWhenFirstNeededWithEveryMemberItRecords) {
    se::ScriptEngine engine;
    jsb::registerModules();
    ASSERT_TRUE(engine.boot());
    se::ScopedHandleScope scope;
    auto made = [] {
        std::vector<const se::ScriptClass *> classes;
        for (const se::ScriptClass *cls : se::ScriptClass::allClasses()) {
            if (cls->isInstalled()) classes.push_back(cls);
        }
        return classes;
    };
    const size_t all = se::ScriptClass::allClasses().size();
    const std::vector<const se::ScriptClass *> atBoot = made();
    std::string names;
    for (const se::ScriptClass *cls : atBoot) names += cls->name() + " ";
    EXPECT_GT(all, 400U);
    EXPECT_LT(atBoot.size() * 10, all) << "made at boot: " << names;

    se::Value out;
    // The class's hand-written members (on its prototype and its constructor) are on it once it is made.
    ASSERT_TRUE(engine.evalString("typeof jsb.Node.prototype._setPosition === 'function' && "
                                  "typeof jsb.Node._setTempFloatArray === 'function'",
                                  -1, &out));
    EXPECT_TRUE(out.isBoolean() && out.asBoolean());
    se::ScriptClass *node = nullptr;
    for (se::ScriptClass *cls : se::ScriptClass::allClasses()) {
        if (cls->name() == "Node" && cls->isInstalled()) node = cls;
    }
    ASSERT_NE(node, nullptr);
    std::vector<const se::ScriptClass *> expected = atBoot;
    for (const se::ScriptClass *cls = node; cls; cls = cls->parentClass()) {
        if (std::find(expected.begin(), expected.end(), cls) == expected.end()) expected.push_back(cls);
    }
    std::vector<const se::ScriptClass *> now = made();
    std::sort(expected.begin(), expected.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected) << "reading a class makes it and its parents, nothing else";

    for (se::ScriptClass *cls : se::ScriptClass::allClasses()) {
        se::Object *proto = cls->prototypeObject();
        ASSERT_NE(proto, nullptr) << cls->name();
        v8::Local<v8::Object> handle = proto->handle();
        for (const se::MemberRecord &member : cls->members()) {
            if (member.kind != se::MemberKind::Method && member.kind != se::MemberKind::Accessor) continue;
            v8::Local<v8::String> key =
                v8::String::NewFromUtf8(engine.isolate(), member.name.c_str()).ToLocalChecked();
            EXPECT_TRUE(handle->HasOwnProperty(engine.isolate()->GetCurrentContext(), key).FromMaybe(false))
                << cls->name() << "." << member.name;
        }
    }
}

TEST(DataHolder, FreesOnlyWhatItOwns) {
    // A borrowed block (here on the stack) must never reach free: the sanitizer build would stop at it.
    uint8_t borrowed[8] = {1, 2, 3};
    {
        qz::JSBNativeDataHolder holder;
        holder.borrow(borrowed, sizeof(borrowed));
        EXPECT_FALSE(holder.ownsData());
        EXPECT_EQ(holder.getData(), borrowed);
        holder.destroy();
        EXPECT_EQ(holder.getData(), nullptr);
        holder.borrow(borrowed, sizeof(borrowed));
    }
    auto *block = static_cast<uint8_t *>(malloc(16));
    qz::JSBNativeDataHolder owner(block, 16);
    EXPECT_TRUE(owner.ownsData());
    owner.destroy();
    owner.destroy();
    EXPECT_EQ(owner.getLength(), 0U);
}

} // namespace
