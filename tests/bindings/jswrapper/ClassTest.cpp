#include <gtest/gtest.h>

#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/jswrapper/v8/CallWrappers.h"

using setest::LogCapture;

namespace {

struct Counter {
    explicit Counter(double start) : value(start) { ++alive; }
    ~Counter() { --alive; }
    double value;
    static int alive;
};
int Counter::alive = 0;

se::ScriptClass *g_counterClass = nullptr;
se::ScriptClass *g_derivedClass = nullptr;
int g_finalized = 0;
bool g_constructorFails = false;
se::Object *g_lastConstructed = nullptr;

bool Counter_finalize(se::CallState &s) {
    ++g_finalized;
    EXPECT_TRUE(se::ScriptEngine::instance()->isInGarbageCollection());
    EXPECT_NE(s.thisObject(), nullptr);
    return true;
}
SE_BIND_FINALIZE_FUNC(Counter_finalize);

bool Counter_constructor(se::CallState &s) {
    g_lastConstructed = s.thisObject();
    if (g_constructorFails) return false;
    double start = s.argc() > 0 ? s.args()[0].asDouble() : 0;
    s.thisObject()->attachPrivateObject(se::make_shared_private_object<Counter>(start));
    return true;
}
SE_BIND_CTOR(Counter_constructor, g_counterClass, Counter_finalize);
bool Derived_constructor(se::CallState &s) { return Counter_constructor(s); }
SE_BIND_CTOR(Derived_constructor, g_derivedClass, Counter_finalize);

bool Counter_add(se::CallState &s) {
    auto *counter = s.nativeThis<Counter>();
    if (!counter) {
        s.rval().assignText("no native");
        return true;
    }
    counter->value += s.args().empty() ? 1 : s.args()[0].asDouble();
    s.rval().assignDouble(counter->value);
    return true;
}
SE_BIND_FUNC(Counter_add);

bool Counter_failWithValue(se::CallState &s) {
    s.rval().assignInt32(17);
    return false;
}
SE_BIND_FUNC(Counter_failWithValue);

bool Counter_getValue(se::CallState &s) {
    if (auto *c = s.nativeThis<Counter>()) s.rval().assignDouble(c->value);
    return true;
}
SE_BIND_PROP_GET(Counter_getValue);
const se::ValueArray *g_setterVector = nullptr;
bool Counter_setValue(se::CallState &s) {
    EXPECT_EQ(s.argc(), 1U);
    g_setterVector = &s.args().values();
    if (auto *c = s.nativeThis<Counter>()) c->value = s.args()[0].asDouble();
    return true;
}
SE_BIND_PROP_SET(Counter_setValue);

// Reports the pool state a call sees: the depth and whether its vector came from the pool.
std::vector<std::pair<uint32_t, size_t>> g_seen;
bool probeDepth(se::CallState &s) {
    g_seen.emplace_back(se::ArgumentVectorPool::depth(), s.argc());
    if (!s.args().empty() && s.args()[0].isObject() && s.args()[0].asObject()->isCallable()) {
        se::Value out;
        s.args()[0].asObject()->invoke(nullptr, {}, &out);
    }
    return true;
}
SE_BIND_FUNC(probeDepth);

// What one nested call saw: its own vector, the vector a call one level deeper would get, and its arguments
// before and after the script it was handed (its second argument) ran.
struct NestRecord {
    const se::ValueArray *vector;
    const se::ValueArray *nextLevel;
    std::string before, after;
};
std::vector<NestRecord> g_nest;
std::string argumentsText(const se::ValueArray &args) {
    std::string text;
    for (const se::Value &v : args) text += (v.isObject() ? std::string("fn") : v.asText()) + ",";
    return text;
}
bool nest(se::CallState &s) {
    bool owned = false;
    const se::ValueArray *next = se::ArgumentVectorPool::take(static_cast<uint32_t>(s.argc()), &owned);
    if (owned) {
        delete next;
        next = nullptr;
    }
    const size_t slot = g_nest.size();
    g_nest.push_back({&s.args().values(), next, argumentsText(s.args()), {}});
    if (s.argc() > 1 && s.args()[1].isObject() && s.args()[1].asObject()->isCallable()) {
        se::Value out;
        s.args()[1].asObject()->invoke(nullptr, {}, &out);
    }
    g_nest[slot].after = argumentsText(s.args());
    return true;
}
SE_BIND_FUNC(nest);

// The kind of each argument a call was given, as "number,string,": a call's vector comes from the pool and may hold
// the values of the call before it at that depth and count, which must never show through.
bool argumentKinds(se::CallState &s) {
    static const char *const kKinds[] = {"undefined", "null", "number", "boolean", "string", "object", "bigint"};
    std::string kinds;
    for (const se::Value &v : s.args()) kinds += std::string(kKinds[static_cast<int>(v.type())]) + ",";
    s.rval().assignString(kinds);
    return true;
}
SE_BIND_FUNC(argumentKinds);

// The first argument as each read of it gives it: "<asDouble>|<asFloat>|<isNumber>", numbers as "%.17g" texts (the
// number reads of a call from script come from the call itself, every other read from the converted values).
[[gnu::always_inline]] inline bool readNumbersOf(se::CallState &s) {
    if (s.argc() != 1) return false;
    const se::CallArgument arg = s.args()[0];
    const double d = arg.asDouble();
    const double f = arg.asFloat();
    const bool isNumber = arg.isNumber();
    s.rval().assignString(se::Value(d).asText() + "|" + se::Value(f).asText() + "|" + (isNumber ? "yes" : "no"));
    return true;
}
// The natives of one body, each bound by its thin callback: `name`, also bound as a member (below), whose pointer
// reaches a copy compiled on its own that reads the pooled vector and stores the result when it returns;
// `nameAlone`, bound by its thin callback alone, which inlines it: number reads and plain results go straight
// between it and V8's call; `nameApart`, kept out of line by its own declaration: its thin callback runs around a
// call of it, converts the arguments when it first reads them as values and from then on before every call.
#define BIND_IN_EVERY_FORM(name, body)                                              \
    bool name(se::CallState &s) { return body(s); }                                 \
    SE_BIND_FUNC(name);                                                             \
    static bool name##Alone(se::CallState &s) { return body(s); }                   \
    SE_BIND_FUNC(name##Alone);                                                      \
    [[gnu::noinline]] static bool name##Apart(se::CallState &s) { return body(s); } \
    SE_BIND_FUNC(name##Apart)

BIND_IN_EVERY_FORM(numberReads, readNumbersOf);

// Writes the call's result in the order its arguments give: "n<number>" through the result's own number form,
// "b<0|1>" its flag form, "u" its undefined form, "s<text>" its string form; "v" before one of these writes the same
// through a plain se::Value reference, as converters write results; "twice" doubles the number the result holds.
template <typename Steps>
[[gnu::always_inline]] inline bool writeStepsOf(se::CallState &s, const Steps &steps) {
    se::Value &plain = s.rval();
    for (const se::Value &step : steps) {
        std::string text = step.asString();
        const bool throughPlain = text[0] == 'v';
        if (throughPlain) text.erase(0, 1);
        const std::string rest = text.substr(1);
        if (text == "twice") {
            plain.assignDouble(s.rval().asDouble() * 2);
        } else if (text[0] == 'n') {
            throughPlain ? plain.assignDouble(std::stod(rest)) : s.rval().assignDouble(std::stod(rest));
        } else if (text[0] == 'b') {
            throughPlain ? plain.assignBoolean(rest == "1") : s.rval().assignBoolean(rest == "1");
        } else if (text[0] == 'u') {
            throughPlain ? plain.assignUndefined() : s.rval().assignUndefined();
        } else if (text[0] == 's') {
            plain.assignString(rest);
        }
    }
    return true;
}
[[gnu::always_inline]] inline bool writeResultsOf(se::CallState &s) { return writeStepsOf(s, s.args()); }
BIND_IN_EVERY_FORM(writeResults, writeResultsOf);

// The same steps written by a getter, which takes no arguments: a static method hands them over beforehand.
se::ValueArray g_getterSteps;
bool stepsForGetters(se::CallState &s) {
    g_getterSteps.assign(s.args().begin(), s.args().end());
    return true;
}
SE_BIND_FUNC(stepsForGetters);
bool writtenGetter(se::CallState &s) { return writeStepsOf(s, g_getterSteps); }
SE_BIND_PROP_GET(writtenGetter);

// Members described by a BoundMember: one generic callback, the description in the data slot.
bool boundScale(se::CallState &s) {
    auto *member = static_cast<const se::BoundMember *>(s.data());
    const double factor = *static_cast<const double *>(member->userData);
    auto *c = s.nativeThis<Counter>();
    if (!c) return false;
    if (s.argc() != 0) {
        se::reportArgumentCount(member->unit, member->line, s.argc(), 0);
        return false;
    }
    c->value *= factor;
    s.rval().assignDouble(c->value);
    return true;
}
double g_factor = 3;
se::BoundMember g_scaleMember{"scale", "bindings/auto/test_unit", 123, boundScale, nullptr, &g_factor};
bool boundHalf(se::CallState &s) {
    if (auto *c = s.nativeThis<Counter>()) s.rval().assignDouble(c->value / 2);
    return true;
}
se::BoundMember g_halfMember{"half", "bindings/auto/test_unit", 130, boundHalf, nullptr, nullptr};
// The two natives above as bound members too: called through a pointer, with their arguments in the pooled vector
// and their result stored when they return.
se::BoundMember g_numberReadsMember{"numberReadsBound", "bindings/auto/test_unit", 140, numberReads, nullptr, nullptr};
se::BoundMember g_writeResultsMember{"writeResultsBound", "bindings/auto/test_unit", 141, writeResults, nullptr,
                                     nullptr};
se::BoundMember g_writtenMember{"writtenBound", "bindings/auto/test_unit", 142, writtenGetter, nullptr, nullptr};

bool registerCounter(se::Object *global) {
    g_counterClass = se::ScriptClass::create("Counter", global, nullptr, _SE(Counter_constructor));
    g_counterClass->addMethod("add", _SE(Counter_add));
    g_counterClass->addMethod("failWithValue", _SE(Counter_failWithValue));
    g_counterClass->addAccessor("value", _SE(Counter_getValue), _SE(Counter_setValue));
    g_counterClass->addMethod(&g_scaleMember);
    g_counterClass->addAccessor("half", &g_halfMember, nullptr);
    g_counterClass->addAccessor("written", _SE(writtenGetter), nullptr);
    g_counterClass->addAccessor("writtenBound", &g_writtenMember, nullptr);
    g_counterClass->addStaticMethod("stepsForGetters", _SE(stepsForGetters));
    g_counterClass->addStaticValue("MARKER", se::Value(5), 7);
    g_counterClass->addStaticMethod("probeDepth", _SE(probeDepth));
    g_counterClass->addStaticMethod("nest", _SE(nest));
    g_counterClass->addStaticMethod("kinds", _SE(argumentKinds));
    g_counterClass->addStaticMethod("numberReads", _SE(numberReads));
    g_counterClass->addStaticMethod("writeResults", _SE(writeResults));
    g_counterClass->addStaticMethod(&g_numberReadsMember);
    g_counterClass->addStaticMethod(&g_writeResultsMember);
    g_counterClass->addStaticMethod("numberReadsAlone", _SE(numberReadsAlone));
    g_counterClass->addStaticMethod("writeResultsAlone", _SE(writeResultsAlone));
    g_counterClass->addStaticMethod("numberReadsApart", _SE(numberReadsApart));
    g_counterClass->addStaticMethod("writeResultsApart", _SE(writeResultsApart));
    g_counterClass->setFinalizer(_SE(Counter_finalize));
    EXPECT_TRUE(g_counterClass->install());
    se::ClassRegistry::set<Counter>(g_counterClass); // members reach their Counter through the class test

    g_derivedClass = se::ScriptClass::create("Derived", global, g_counterClass->prototypeObject(),
                                             _SE(Derived_constructor));
    EXPECT_TRUE(g_derivedClass->install());

    se::ScriptClass *bare = se::ScriptClass::create("Bare", global, nullptr, nullptr);
    bare->addMethod("add", _SE(Counter_add));
    EXPECT_TRUE(bare->install());
    return true;
}

class ClassTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        g_finalized = 0;
        g_constructorFails = false;
        engine->queueRegistration(registerCounter);
    }
};

} // namespace

// The receiver test remembers object layouts it has read: a remembered layout must never let an object of
// another layout through, also after a collection (which may move or reuse layouts) or a change of shape.
TEST_F(ClassTest, ReceiverTestHoldsAcrossLayoutsAndCollections) {
    se::ScopedHandleScope scope;
    EXPECT_EQ(number("var r = new Counter(1); r.add(1)"), 2);
    const char *foreign[] = {"{}", "{a: 1}", "new ArrayBuffer(8)", "[1, 2]", "new Bare()", "Counter.prototype",
                             "function () {}", "new Uint8Array(4)"};
    for (int round = 0; round < 2; ++round) {
        for (const char *receiver : foreign) {
            EXPECT_EQ(eval(std::string("Counter.prototype.add.call(") + receiver + ", 1)").asString(), "no native")
                << receiver << " in round " << round;
        }
        gc();
        EXPECT_EQ(number("r.add(1)"), 3 + round * 2);
        EXPECT_EQ(number("r['extra' + " + std::to_string(round) + "] = 1; r.add(1)"), 4 + round * 2); // new shape
    }
    EXPECT_EQ(number("var many = []; for (let i = 0; i < 200; ++i) many.push(new Counter(i));"
                     "many.reduce((s, c) => s + c.add(1), 0)"),
              20100);
    gc(); // a collection forgets every remembered layout
    for (v8::internal::Address map : se::internal::LinkedMapCache::maps) EXPECT_EQ(map, 0U);
    // Whole numbers come back as small integers, everything else unchanged.
    EXPECT_TRUE(eval("r.value = -0; Object.is(r.value, -0)").asBoolean());
    const double values[] = {0.5, -7, 2147483647, 2147483648.0, -2147483648.0, -2147483649.0, 1e300};
    for (double v : values) {
        se::Value text = eval("r.value = " + std::to_string(v) + "; String(r.value)");
        se::Value expected = eval("String(" + std::to_string(v) + ")");
        EXPECT_EQ(text.asString(), expected.asString()) << v;
    }
    EXPECT_TRUE(eval("r.value = NaN; Number.isNaN(r.value)").asBoolean());
}

// Calling the constructor on an instance that already has its native object changes nothing, and every native
// object is finalized exactly once at tear-down.
TEST_F(ClassTest, ConstructorOnAConstructedInstanceIsRefused) {
    const int before = Counter::alive;
    LogCapture capture;
    EXPECT_EQ(number("var r = new Counter(1); Counter.call(r, 5); r.add(1)"), 2);
    const std::string log = capture.take();
    EXPECT_NE(log.find("the object is already constructed"), std::string::npos) << log;
    EXPECT_EQ(Counter::alive, before + 1);
    engine.reset(); // tear-down finalizes what is still alive
    EXPECT_EQ(Counter::alive, before);
}

// Constructors called on receivers they did not make: an instance keeps its native object whichever class's
// constructor (one without a callback included) is called on it; a receiver that cannot link a native object
// gets none made for it; another new.target still gives an instance that links its native object.
TEST_F(ClassTest, ConstructorsOnOtherReceiversLeaveThemAsTheyWere) {
    se::ScopedHandleScope scope;
    const int before = Counter::alive;
    EXPECT_EQ(number("var r = new Counter(1); Bare.call(r); Bare.call(r, 2); r.add(1)"), 2);
    EXPECT_EQ(number("var d = new Derived(4); Bare.call(d); Counter.call(d, 9); d.add(1)"), 5);
    EXPECT_EQ(Counter::alive, before + 2);

    LogCapture capture;
    EXPECT_EQ(eval("var plain = {}; Counter.call(plain, 3); Counter.prototype.add.call(plain, 1)").asString(),
              "no native");
    EXPECT_TRUE(eval("Counter(5) === undefined").asBoolean());
    EXPECT_TRUE(eval("var space = {Counter: Counter}; space.Counter(6) === undefined").asBoolean());
    eval("Counter.call(Counter.prototype, 7)");
    EXPECT_EQ(Counter::alive, before + 2);
    const std::string log = capture.take();
    EXPECT_NE(log.find("Counter_constructor: the receiver cannot hold a native object"), std::string::npos) << log;

    EXPECT_EQ(number("var other = Reflect.construct(Counter, [10], function () {}); "
                     "Counter.prototype.add.call(other, 1)"),
              11);
    EXPECT_EQ(number("class Sub extends Counter {} new Sub(20).add(2)"), 22);
    EXPECT_EQ(Counter::alive, before + 4);
    engine.reset();
    EXPECT_EQ(Counter::alive, before);
}

TEST_F(ClassTest, MethodsAccessorsAndStatics) {
    se::ScopedHandleScope scope;
    EXPECT_EQ(number("var c = new Counter(2); c.add(3)"), 5);
    se::Object *constructed = g_lastConstructed;
    EXPECT_EQ(number("c.value = 10; c.value"), 10);
    EXPECT_EQ(number("c.scale()"), 30);
    EXPECT_EQ(number("c.half"), 15);
    EXPECT_EQ(number("Counter.MARKER = 9; Counter.MARKER"), 5); // read-only
    EXPECT_EQ(number("var d = new Derived(1); d.add(1) + d.value"), 4); // inherited from the parent
    EXPECT_TRUE(eval("d instanceof Counter").asBoolean());
    EXPECT_EQ(eval("new Bare().add(1)").asString(), "no native"); // no constructor: a null receiver
    EXPECT_EQ(eval("Counter.prototype.add.call({}, 1)").asString(), "no native");

    // A script object with a native twin converts to the same se::Object every time.
    se::Value a = eval("c");
    se::Value b = eval("c");
    EXPECT_EQ(a.asObject(), b.asObject());
    EXPECT_EQ(a.asObject(), constructed);

    LogCapture capture;
    EXPECT_EQ(number("c.failWithValue()"), 17);
    EXPECT_EQ(number("c.scale(1) === undefined ? 1 : 0"), 1);
    std::string log = capture.take();
    EXPECT_NE(log.find("E/ [ERROR] Failed to invoke Counter_failWithValue\n"), std::string::npos);
    EXPECT_NE(log.find("[SE_ERROR]  (bindings/auto/test_unit, 123): wrong number of arguments: 1, was expecting 0"),
              std::string::npos);
    EXPECT_NE(log.find("Failed to invoke scale"), std::string::npos);
}

TEST_F(ClassTest, CollectedInstanceLeavesTheMapAndFinalizesOnce) {
    se::ScopedHandleScope scope;
    eval("var keep = new Counter(1); (function() { new Counter(7); })();");
    EXPECT_EQ(Counter::alive, 2);
    EXPECT_EQ(se::NativePtrToSeObjectMap::size(), 2U);
    eval("__jsb_gc__()");
    EXPECT_EQ(g_finalized, 1);
    EXPECT_EQ(Counter::alive, 1);
    EXPECT_EQ(se::NativePtrToSeObjectMap::size(), 1U);
    eval("__jsb_gc__(); __jsb_gc__();");
    EXPECT_EQ(g_finalized, 1);

    // Ordinary collections defer the second pass to a platform task, which the frame runs: every instance is
    // either alive or finalized exactly once.
    eval("for (let i = 0; i < 20000; ++i) new Counter(i);");
    engine->reportRejections();
    EXPECT_EQ(g_finalized + Counter::alive, 20002);
    eval("__jsb_gc__()");
    EXPECT_EQ(g_finalized, 20001);
    eval("keep = null; __jsb_gc__();");
    EXPECT_EQ(g_finalized, 20002);
    EXPECT_EQ(Counter::alive, 0);
    EXPECT_EQ(se::NativePtrToSeObjectMap::size(), 0U);
}

TEST_F(ClassTest, NativeDeathLeavesAShellThatLaterCollectionIgnores) {
    se::ScopedHandleScope scope;
    auto *raw = new Counter(4);
    se::Object *wrapper = se::Object::newInstanceOfClass(g_counterClass);
    wrapper->attachPrivateObject(se::rawref_private_object(raw));
    engine->globalObject()->writeProperty("viewed", se::Value(wrapper));
    EXPECT_EQ(number("viewed.add(1)"), 5);
    auto range = se::NativePtrToSeObjectMap::findAll(raw);
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(range.first->second, wrapper);

    se::NativePtrToSeObjectMap::forgetNative(raw);
    delete raw;
    EXPECT_EQ(se::NativePtrToSeObjectMap::size(), 0U);
    EXPECT_FALSE(wrapper->unmapOnCollect());
    eval("viewed = null; __jsb_gc__();");
    EXPECT_EQ(Counter::alive, 0);
    EXPECT_EQ(g_finalized, 1);
}

TEST_F(ClassTest, CtorHookRunsAfterEveryConstructionAndIsReadOnce) {
    se::ScopedHandleScope scope;
    eval("var calls = []; Counter.prototype._ctor = function(a) { calls.push(a); };");
    eval("new Counter(1);");
    g_constructorFails = true;
    LogCapture capture;
    eval("new Counter(2);");
    EXPECT_NE(capture.take().find("Failed to invoke Counter_constructor"), std::string::npos);
    g_constructorFails = false;
    eval("Counter.prototype._ctor = function(a) { calls.push(-a); }; new Counter(3);");
    EXPECT_EQ(eval("calls.join(',')").asString(), "1,2,3");
}

TEST_F(ClassTest, ArgumentVectorsComeFromThePoolByDepthAndCount) {
    se::ScopedHandleScope scope;
    g_seen.clear();
    eval("Counter.probeDepth(); Counter.probeDepth(1, 2, 3);");
    eval("Counter.probeDepth(() => Counter.probeDepth(() => Counter.probeDepth(() => Counter.probeDepth("
         "() => Counter.probeDepth(() => Counter.probeDepth(1, 2, 3, 4))))))");
    std::vector<std::pair<uint32_t, size_t>> expected = {{1, 0}, {1, 3}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 4}};
    EXPECT_EQ(g_seen, expected);
    EXPECT_EQ(se::ArgumentVectorPool::depth(), 0U);

    bool owned = false;
    se::ValueArray *pooled = se::ArgumentVectorPool::take(3, &owned);
    EXPECT_FALSE(owned);
    EXPECT_EQ(pooled->size(), 3U);
    for (const se::Value &v : *pooled) EXPECT_TRUE(v.isUndefined()); // reset after the calls above
    se::ValueArray *big = se::ArgumentVectorPool::take(21, &owned);
    EXPECT_TRUE(owned);
    EXPECT_EQ(big->size(), 21U);
    delete big;

    std::string many = "Counter.probeDepth(";
    for (int i = 0; i < 21; ++i) many += (i ? ",'s" : "'s") + std::to_string(i) + "'";
    eval(many + ")");
    EXPECT_EQ(g_seen.back(), (std::pair<uint32_t, size_t>{1, 21}));
}

TEST_F(ClassTest, NestedCallsGetTheirOwnVectorsAndLeaveTheOuterArgumentsAlone) {
    se::ScopedHandleScope scope;
    bool owned = true;
    const se::ValueArray *topLevelTwo = se::ArgumentVectorPool::take(2, &owned);
    ASSERT_FALSE(owned);
    g_nest.clear();
    eval("Counter.nest('outer', () => Counter.nest('inner', 2))");
    ASSERT_EQ(g_nest.size(), 2U);
    EXPECT_EQ(g_nest[0].vector, topLevelTwo);
    ASSERT_NE(g_nest[0].nextLevel, nullptr);
    EXPECT_EQ(g_nest[1].vector, g_nest[0].nextLevel); // vector 2 of the next level, not the outer one
    EXPECT_EQ(g_nest[0].before, "outer,fn,");
    EXPECT_EQ(g_nest[0].after, "outer,fn,"); // the inner call neither overwrote nor reset them
    EXPECT_EQ(g_nest[1].before, "inner,2,");
    for (const se::Value &v : *topLevelTwo) EXPECT_TRUE(v.isUndefined());

    // A call left by a script exception gives its level back.
    eval("try { Counter.nest(1, () => { throw new Error('out'); }); } catch (e) {}");
    EXPECT_EQ(se::ArgumentVectorPool::depth(), 0U);
    EXPECT_EQ(g_nest.back().after, "1,fn,");

    // A property setter always takes vector 1.
    const se::ValueArray *topLevelOne = se::ArgumentVectorPool::take(1, &owned);
    g_setterVector = nullptr;
    eval("var c = new Counter(0); c.value = 'set'");
    EXPECT_EQ(g_setterVector, topLevelOne);
    EXPECT_TRUE((*topLevelOne)[0].isUndefined());
}

// The arguments of one call, as script text, and the text the call is to give for them.
struct CallCase {
    const char *args;
    const char *expected;
};
// Every case twice over, so that each call follows calls of other cases at its depth and count: `textOf` makes the
// call of a case and gives its text.
template <size_t N, typename TextOf>
void expectInRounds(const CallCase (&cases)[N], TextOf textOf) {
    for (int round = 0; round < 2; ++round) {
        for (const CallCase &c : cases) EXPECT_EQ(textOf(c.args), c.expected) << c.args;
    }
}
// The same through each of the static members named: textOf(member, args) makes the call and gives its text.
template <size_t N, typename TextOf>
void expectThroughEach(std::initializer_list<const char *> members, const CallCase (&cases)[N], TextOf textOf) {
    for (const char *member : members) {
        SCOPED_TRACE(member);
        expectInRounds(cases, [&](const char *args) { return textOf(member, args); });
    }
}

// Calls one after another with the same count, nested ones among them: each sees the kinds of its own arguments,
// whatever the call before it at that depth was given (a symbol has no native form and reads as undefined).
TEST_F(ClassTest, EveryCallSeesOnlyItsOwnArguments) {
    se::ScopedHandleScope scope;
    const CallCase cases[] = {
        {"1, 2.5", "number,number,"},
        {"Symbol('s'), true", "undefined,boolean,"},
        {"3, 4", "number,number,"},
        {"null, Symbol.iterator", "null,undefined,"},
        {"'text', 10n", "string,bigint,"},
        {"5, {}", "number,object,"},
        {"Symbol(), Symbol()", "undefined,undefined,"},
        {"false, 6", "boolean,number,"},
        {"undefined, Symbol()", "undefined,undefined,"},
    };
    expectInRounds(cases,
                   [&](const char *args) { return eval(std::string("Counter.kinds(") + args + ")").asString(); });
    // The same, one level down: the outer call's arguments first, then the inner ones after numbers there.
    eval("Counter.nest(1, () => { Counter.kinds(7, 8); globalThis.inner = Counter.kinds(Symbol(), 'x'); })");
    EXPECT_EQ(eval("inner").asString(), "undefined,string,");
    EXPECT_EQ(g_nest.back().after, "1,fn,");
    // A constructor's arguments come from the pool as well (a start that is no number counts from 0).
    EXPECT_EQ(number("new Counter(4).value"), 4);
    EXPECT_EQ(number("new Counter(Symbol()).value"), 0);
}

// The values themselves, in slots that held another kind the call before: small integers at both ends of their
// range, numbers just past it and fractions, among strings and objects, each as its own text ("%.17g" for numbers,
// "fn" for an object).
TEST_F(ClassTest, EveryCallReadsTheValuesOfItsOwnArguments) {
    se::ScopedHandleScope scope;
    const CallCase cases[] = {
        {"'a', 'b', 'c'", "a,b,c,"},
        {"0, -1, 7", "0,-1,7,"},
        {"{}, 2147483647, 'x'", "fn,2147483647,x,"},
        {"-2147483648, 2147483648, -2147483649", "-2147483648,2147483648,-2147483649,"},
        {"'s', 0.5, -0", "s,0.5,-0,"},
        {"3, 'four', 5", "3,four,5,"},
        {"1e300, true, null", "1.0000000000000001e+300,true,null,"},
        {"6, 7, 8", "6,7,8,"},
    };
    g_nest.clear();
    expectInRounds(cases, [&](const char *args) {
        eval(std::string("Counter.nest(") + args + ")");
        return g_nest.back().before;
    });
}

// A native reads its arguments as numbers without their conversion into values, and each read gives what the
// converted value gives: numbers as they are (small integers at both ends of their range, numbers past it, fractions,
// minus zero), strings by their text, flags as 1 and 0, big integers by their value, anything else as 0; only
// numbers answer that they are numbers. Each case twice, after other kinds at the same depth and count, and the same
// through the native's bound member, which reads them from the pooled vector, through a copy of the native that
// its thin callback inlines, which reads numbers from the call itself, and through one kept out of line.
TEST_F(ClassTest, NumberReadsOfArgumentsGiveWhatTheirValuesGive) {
    se::ScopedHandleScope scope;
    const CallCase cases[] = {
        {"7", "7|7|yes"},
        {"-2147483648", "-2147483648|-2147483648|yes"},
        {"2147483647", "2147483647|2147483648|yes"},
        {"2147483648", "2147483648|2147483648|yes"},
        {"0.1", "0.10000000000000001|0.10000000149011612|yes"},
        {"-0", "-0|-0|yes"},
        {"'12.5'", "12.5|12.5|no"},
        {"true", "1|1|no"},
        {"null", "0|0|no"},
        {"undefined", "0|0|no"},
        {"10n", "10|10|no"},
        {"{}", "0|0|no"},
        {"Symbol()", "0|0|no"},
    };
    const auto members = {"numberReads", "numberReadsBound", "numberReadsAlone", "numberReadsApart"};
    expectThroughEach(members, cases, [&](const char *member, const char *args) {
        return eval(std::string("Counter.") + member + "(" + args + ")").asString();
    });
    // The same read in a call nested in another, after the outer call's own arguments were read.
    eval("Counter.nest(1, () => { globalThis.inner = Counter.numberReads(2.5); })");
    EXPECT_EQ(eval("inner").asString(), "2.5|2.5|yes");
    EXPECT_EQ(g_nest.back().after, "1,fn,");
}

// Steps of writeStepsOf and what script then reads of the result ("-0" for minus zero).
const CallCase kResultCases[] = {
    {"", "undefined"},
    {"'n5'", "5"},
    {"'n0.5'", "0.5"},
    {"'n-0'", "-0"},
    {"'n4294967296'", "4294967296"},
    {"'b1'", "true"},
    {"'n5', 'b0'", "false"},
    {"'n5', 'u'", "undefined"},
    {"'n5', 'vu'", "undefined"},
    {"'n5', 'vn7'", "7"},
    {"'n5', 'vn5'", "5"},
    {"'vn7', 'n5'", "5"},
    {"'n5', 'vb1'", "true"},
    {"'b1', 'vn0'", "0"},
    {"'n5', 'stext'", "text"},
    {"'stext', 'n5'", "5"},
    {"'n5', 'twice'", "10"},
    {"'vn3', 'twice', 'twice'", "12"},
};

// A call gives script the last value written to its result, whichever way it was written: through the result's own
// forms (which store numbers, flags and undefined in V8's return slot at once) or through a plain se::Value
// reference, as converters write; a value written is also read back from the result. The same through the native's
// bound member, whose result is stored when it returns, through a copy that its thin callback inlines and through
// one kept out of line.
TEST_F(ClassTest, ACallGivesTheLastValueWrittenToItsResult) {
    se::ScopedHandleScope scope;
    const auto members = {"writeResults", "writeResultsBound", "writeResultsAlone", "writeResultsApart"};
    expectThroughEach(members, kResultCases, [&](const char *member, const char *args) {
        const std::string call = std::string("var r = Counter.") + member + "(" + args + ");";
        return eval(call + " Object.is(r, -0) ? '-0' : String(r)").asString();
    });
}

// A getter gives script the last value written to its result in the same way, bound by its thin callback (which
// inlines its native) or as a member (whose native is called through a pointer and its result stored on return).
TEST_F(ClassTest, AGetterGivesTheLastValueWrittenToItsResult) {
    se::ScopedHandleScope scope;
    eval("var written = new Counter(0);");
    expectThroughEach({"written", "writtenBound"}, kResultCases, [&](const char *getter, const char *args) {
        const std::string read = std::string("Counter.stepsForGetters(") + args + "); var r = written." + getter + ";";
        return eval(read + " Object.is(r, -0) ? '-0' : String(r)").asString();
    });
    g_getterSteps.clear();
}

// A native that refuses its call (here: not one argument) is reported by the name it was bound with and gives
// undefined, whichever way it is called; an argument of the wrong kind reaches it as that kind's number (0 for an
// object); a result set before the refusal is still given (failWithValue, inlined into its callback).
TEST_F(ClassTest, RefusedCallsReportAndGiveTheSameWhateverTheForm) {
    se::ScopedHandleScope scope;
    struct Case {
        const char *call;
        const char *result;
        const char *logged; // a line of the log, or "" for none
    };
    const Case cases[] = {
        {"Counter.numberReads()", "undefined", "[ERROR] Failed to invoke numberReads\n"},
        {"Counter.numberReadsBound()", "undefined", "[ERROR] Failed to invoke numberReadsBound\n"},
        {"Counter.numberReadsAlone()", "undefined", "[ERROR] Failed to invoke numberReadsAlone\n"},
        {"Counter.numberReadsAlone(1, 2)", "undefined", "[ERROR] Failed to invoke numberReadsAlone\n"},
        {"Counter.numberReadsAlone([3])", "0|0|no", ""},
        {"Counter.numberReadsBound([3])", "0|0|no", ""},
        {"Counter.numberReadsApart(1, 2)", "undefined", "[ERROR] Failed to invoke numberReadsApart\n"},
        {"Counter.numberReadsApart([3])", "0|0|no", ""},
        {"new Counter(1).failWithValue(4)", "17", "[ERROR] Failed to invoke Counter_failWithValue\n"},
    };
    for (const Case &c : cases) {
        LogCapture capture;
        EXPECT_EQ(eval(std::string("String(") + c.call + ")").asString(), c.result) << c.call;
        const std::string log = capture.take();
        if (*c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.call << "\n" << log;
        } else {
            EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << c.call << "\n" << log;
        }
    }
}

TEST_F(ClassTest, BorrowedMembersOnForeignReceiversSeeNoNative) {
    se::ScopedHandleScope scope;
    // Calls on real instances first, so the wrappers have met the class's receivers before the foreign ones.
    eval("var c = new Counter(1); c.add(1); c.value; class Sub extends Counter {}; var sub = new Sub(4);");
    EXPECT_EQ(number("sub.add(1)"), 5); // a script subclass links its instances like the class does
    const char *receivers[] = {
        "({})",         "5",          "'text'",          "undefined",        "null",
        "true",         "10n",        "Symbol('s')",     "new Uint8Array(4)", "new ArrayBuffer(8)",
        "[1, 2]",       "(function() {})", "new Date()", "globalThis",       "new Proxy(c, {})",
        "Object.create(Counter.prototype)", "new Bare()", "new (class extends Array {})()",
    };
    for (const char *receiver : receivers) {
        eval(std::string("var r = ") + receiver + ";");
        EXPECT_EQ(eval("Counter.prototype.add.call(r, 1)").asString(), "no native") << receiver;
        EXPECT_TRUE(eval("Object.getOwnPropertyDescriptor(Counter.prototype, 'value').get.call(r) === undefined")
                        .asBoolean())
            << receiver;
        eval("Object.getOwnPropertyDescriptor(Counter.prototype, 'value').set.call(r, 99)");
    }
    EXPECT_EQ(number("c.value"), 2);
    EXPECT_EQ(number("sub.value"), 5);
}

// The class test on receivers and arguments: an object of a class unrelated to the member's native type yields no
// native object (foreign), a subclass yields it, and after a tear-down no type has a class any more, whichever
// registration entered it.
// A native type registered again keeps its first class: the objects scripts made of it still pass the class test
// of their members. A type met first with the second class keeps that one.
TEST_F(ClassTest, ASecondRegistrationOfANativeTypeKeepsTheFirstClass) {
    struct Fresh {};
    se::ScopedHandleScope scope;
    se::ScriptClass *second = se::ScriptClass::create("SecondCounter", engine->globalObject(), nullptr, nullptr);
    ASSERT_TRUE(second->install());
    se::ClassRegistry::set<Counter>(second);
    EXPECT_EQ(se::ClassRegistry::get<Counter>(), g_counterClass);
    EXPECT_EQ(se::ClassRegistry::find(typeid(Counter)), g_counterClass);
    EXPECT_EQ(number("new Counter(2).add(3)"), 5) << "members still find their Counter";

    se::ClassRegistry::set<Fresh>(second);
    se::ClassRegistry::set<Fresh>(g_counterClass);
    EXPECT_EQ(se::ClassRegistry::get<Fresh>(), second);
}

TEST_F(ClassTest, NativeObjectsAreReachedOnlyThroughTheirClass) {
    struct Other {};
    {
        se::ScopedHandleScope scope;
        se::Value counter = eval("new Counter(2)");
        se::Value derived = eval("new Derived(3)");
        bool foreign = true;
        ASSERT_NE(se::nativeOf<Counter>(counter.asObject(), &foreign), nullptr);
        EXPECT_FALSE(foreign);
        ASSERT_NE(se::nativeOf<Counter>(derived.asObject(), &foreign), nullptr) << "a subclass is a Counter";
        EXPECT_EQ(se::nativeOf<Other>(counter.asObject(), &foreign), nullptr) << "no class for the type: never a cast";
        EXPECT_TRUE(foreign);
        EXPECT_EQ(se::nativeOf<Counter>(eval("({})").asObject(), &foreign), nullptr);
        EXPECT_FALSE(foreign) << "no native object is not a foreign one";
    }
    EXPECT_NE(se::ClassRegistry::get<Counter>(), nullptr);
    engine->tearDown();
    EXPECT_EQ(se::ClassRegistry::get<Counter>(), nullptr);
}

TEST_F(ClassTest, InstanceHeldAcrossARestartReadsEmptyAndIsReleasedQuietly) {
    se::Value held;
    {
        se::ScopedHandleScope scope;
        held = eval("var first = new Counter(3); first");
    }
    ASSERT_TRUE(held.isObject());
    se::Object *stale = held.asObject();
    EXPECT_EQ(se::nativeOf<Counter>(stale)->value, 3);

    engine->queueRegistration(registerCounter);
    ASSERT_TRUE(engine->boot());
    EXPECT_EQ(g_finalized, 1); // the tear-down visit finalized it; the native holder keeps the se::Object
    se::ScopedHandleScope scope;
    EXPECT_TRUE(stale->isEmpty());
    se::Value out;
    EXPECT_FALSE(stale->readProperty("value", &out));
    EXPECT_FALSE(stale->writeProperty("value", se::Value(1)));
    EXPECT_FALSE(stale->invoke(nullptr, {}, &out));
    EXPECT_EQ(se::NativePtrToSeObjectMap::size(), 0U); // the new machine's map starts empty

    EXPECT_EQ(number("var again = new Counter(5); again.add(1)"), 6);
    EXPECT_EQ(Counter::alive, 2);
    held.assignUndefined(); // unroots and deletes it without touching the new isolate
    EXPECT_EQ(Counter::alive, 1);
    EXPECT_EQ(se::NativePtrToSeObjectMap::size(), 1U);
    gc();
    EXPECT_EQ(number("again.value"), 6);
}

TEST_F(ClassTest, TearDownFinalizesLiveInstancesAndWarnsOfExtraReferences) {
    se::Object *survivor = nullptr;
    {
        se::ScopedHandleScope scope;
        se::Value held = eval("var a = new Counter(1); var b = new Counter(2); b");
        held.asObject()->incRef(); // a native holder beyond the value
        survivor = held.asObject();
    }
    LogCapture capture;
    engine->tearDown();
    std::string log = capture.take();
    EXPECT_EQ(g_finalized, 2);
    EXPECT_EQ(setest::countOf(log, "reference count (2) is not 1"), 1U);
    EXPECT_FALSE(se::NativePtrToSeObjectMap::isValid());
    EXPECT_EQ(survivor->getRefCount(), 1U);
    EXPECT_TRUE(survivor->isEmpty());
    EXPECT_EQ(Counter::alive, 1); // the native holder keeps the wrapper and with it the counter
    survivor->decRef();           // after tear-down: only counts change, V8 is not touched
    EXPECT_EQ(Counter::alive, 0);
}

namespace {
struct Engine final : qz::RefCounted {
    explicit Engine(int *destroyed) : destroyed(destroyed) {}
    ~Engine() override { ++*destroyed; }
    void setScriptObject(se::Object *object) { scriptObject = object; }
    int *destroyed;
    se::Object *scriptObject = reinterpret_cast<se::Object *>(1);
};
struct Record {
    explicit Record(int *destroyed) : destroyed(destroyed) {}
    ~Record() { ++*destroyed; }
    int *destroyed;
};
} // namespace

TEST_F(ClassTest, PrivateObjectKindsDecideWhoOwnsTheNative) {
    se::ScopedHandleScope scope;
    int engines = 0, kept = 0, owned = 0;
    auto *counted = new Engine(&engines);
    qz::IntrusivePtr<Engine> nativeHolder(counted);
    Record keptRecord(&kept);
    auto *ownedRecord = new Record(&owned);

    auto wrap = [&](se::PrivateObjectBase *p, const char *name) {
        se::Object *o = se::Object::newInstanceOfClass(g_counterClass);
        o->attachPrivateObject(p);
        engine->globalObject()->writeProperty(name, se::Value(o));
        return p;
    };
    se::PrivateObjectBase *counting = wrap(se::intrusive_private_object(counted), "a");
    EXPECT_TRUE(counting->isIntrusivePtr());
    EXPECT_EQ(counted->getReferenceCount(), 2);
    se::PrivateObjectBase *viewing = wrap(se::rawref_private_object(&keptRecord), "b");
    se::PrivateObjectBase *owning = wrap(se::rawref_private_object(ownedRecord), "c");
    owning->grantCollectorOwnershipIfAllowed();
    EXPECT_STREQ(viewing->typeName(), typeid(Record).name());
    EXPECT_FALSE(viewing->isSharedPtr());

    eval("a = b = c = null; __jsb_gc__();");
    EXPECT_EQ(owned, 1); // the collector was granted ownership
    EXPECT_EQ(kept, 0);  // only viewed
    EXPECT_EQ(engines, 0);
    EXPECT_EQ(counted->getReferenceCount(), 1); // the script side's reference went with its object
    EXPECT_EQ(counted->scriptObject, nullptr);  // and the back pointer was cleared
    nativeHolder.reset();
    EXPECT_EQ(engines, 1);

    {
        se::ScopedObjectRoot root(se::Object::newPlainObject());
        EXPECT_TRUE(root->isRooted());
        eval("__jsb_gc__()");
        EXPECT_FALSE(root->isEmpty());
    } // unrooted and its reference dropped: nothing else held it
}

namespace {

// A family installed lazily on a namespace object: a base with members and statics, a child of it, two classes
// nobody reads, and one put on the global object.
struct LazyFamily {
    se::ScriptClass *base{nullptr}, *child{nullptr}, *unread{nullptr}, *wrapped{nullptr}, *onGlobal{nullptr};
    std::vector<std::string> hooks; // what the installed hooks saw, in order
};
LazyFamily g_lazy;

void noteInstalled(se::ScriptClass *cls, se::Object *proto, const void *data) {
    EXPECT_EQ(proto, cls->prototypeObject());
    g_lazy.hooks.push_back(cls->name() + ":" + static_cast<const char *>(data));
}

bool registerLazyFamily(se::Object *global) {
    g_lazy = {};
    se::Object *space = se::Object::newPlainObject();
    global->writeProperty("lazySpace", se::Value(space));
    se::Object *marker = se::Object::newPlainObject();
    marker->writeProperty("tag", se::Value("static object"));

    g_lazy.base = se::ScriptClass::define("LazyBase", space, nullptr, _SE(Counter_constructor));
    g_lazy.base->addMethod("add", _SE(Counter_add));
    g_lazy.base->addAccessor("value", _SE(Counter_getValue), _SE(Counter_setValue));
    g_lazy.base->addStaticValue("MARKER", se::Value(5), 7);
    g_lazy.base->addStaticValue("OBJECT", se::Value(marker), 0);
    g_lazy.base->setFinalizer(_SE(Counter_finalize));
    g_lazy.base->whenInstalled(noteInstalled, "before");
    g_lazy.child = se::ScriptClass::define("LazyChild", space, g_lazy.base, _SE(Derived_constructor));
    g_lazy.unread = se::ScriptClass::define("LazyUnread", space, g_lazy.base, nullptr);
    g_lazy.wrapped = se::ScriptClass::define("LazyWrapped", space, nullptr, nullptr);
    g_lazy.wrapped->addMethod("add", _SE(Counter_add));
    g_lazy.onGlobal = se::ScriptClass::define("LazyOnGlobal", global, nullptr, nullptr);
    for (se::ScriptClass *cls : {g_lazy.base, g_lazy.child, g_lazy.unread, g_lazy.wrapped, g_lazy.onGlobal}) {
        EXPECT_TRUE(cls->installLazily()) << cls->name();
    }
    se::ClassRegistry::set<Counter>(g_lazy.base);
    g_counterClass = g_lazy.base; // the constructors' class slots
    g_derivedClass = g_lazy.child;
    marker->decRef();
    space->decRef();
    return true;
}

class LazyClassTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        g_finalized = 0;
        g_constructorFails = false;
        engine->queueRegistration(registerLazyFamily);
    }
    static std::string installed() {
        std::string names;
        for (se::ScriptClass *cls : {g_lazy.base, g_lazy.child, g_lazy.unread, g_lazy.wrapped, g_lazy.onGlobal}) {
            if (cls->isInstalled()) names += cls->name() + " ";
        }
        return names;
    }
};

} // namespace

// A class installed lazily is made when a script first reads it, or when native code first needs its prototype
// or template, and then behaves as one installed at once: its parent made first and inherited, its members and
// statics on it, the same constructor at every read, its namespace's keys in their order all along.
TEST_F(LazyClassTest, AClassIsMadeWhenFirstReadOrNeededAndIsWholeThen) {
    se::ScopedHandleScope scope;
    EXPECT_EQ(installed(), "LazyOnGlobal "); // the global object's classes are made at once
    EXPECT_EQ(eval("Object.keys(lazySpace).join()").asString(), "LazyBase,LazyChild,LazyUnread,LazyWrapped");
    EXPECT_TRUE(eval("'LazyChild' in lazySpace && lazySpace.hasOwnProperty('LazyUnread')").asBoolean());
    EXPECT_EQ(installed(), "LazyOnGlobal ") << "listing and testing names makes nothing";
    EXPECT_TRUE(g_lazy.hooks.empty());

    // A script reads the child: the parent is made first, then the child.
    EXPECT_EQ(number("var c = new lazySpace.LazyChild(4); c.add(1) + c.value"), 10);
    EXPECT_EQ(installed(), "LazyBase LazyChild LazyOnGlobal ");
    EXPECT_EQ(g_lazy.hooks, (std::vector<std::string>{"LazyBase:before"}));
    EXPECT_TRUE(eval("c instanceof lazySpace.LazyBase && lazySpace.LazyChild === lazySpace.LazyChild").asBoolean());
    EXPECT_TRUE(eval("Object.getPrototypeOf(lazySpace.LazyChild.prototype) === lazySpace.LazyBase.prototype")
                    .asBoolean());
    EXPECT_EQ(number("lazySpace.LazyBase.MARKER = 9; lazySpace.LazyBase.MARKER"), 5); // read-only as declared
    EXPECT_EQ(eval("lazySpace.LazyBase.OBJECT.tag").asString(), "static object");
    EXPECT_TRUE(eval("var d = Object.getOwnPropertyDescriptor(lazySpace, 'LazyChild');"
                     "d.value === lazySpace.LazyChild && d.writable && d.enumerable && d.configurable")
                    .asBoolean());
    g_lazy.base->whenInstalled(noteInstalled, "after"); // made already: runs at once
    EXPECT_EQ(g_lazy.hooks.back(), "LazyBase:after");

    // Native code wraps an object of a class no script has read: the instance has the prototype the script will
    // see, and its members work.
    se::Object *instance = se::Object::newInstanceOfClass(g_lazy.wrapped);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(installed(), "LazyBase LazyChild LazyWrapped LazyOnGlobal ");
    engine->globalObject()->writeProperty("made", se::Value(instance));
    instance->decRef();
    EXPECT_TRUE(eval("Object.getPrototypeOf(made) === lazySpace.LazyWrapped.prototype").asBoolean());
    EXPECT_EQ(eval("made.add(1)").asString(), "no native");

    // A class replaced by the script before anyone read it stays replaced; native code can still make it.
    EXPECT_EQ(eval("lazySpace.LazyUnread = 7; lazySpace.LazyUnread").asDouble(), 7);
    EXPECT_FALSE(g_lazy.unread->isInstalled());
    ASSERT_NE(g_lazy.unread->prototypeObject(), nullptr);
    EXPECT_TRUE(g_lazy.unread->isA(g_lazy.base));
    EXPECT_EQ(eval("Object.keys(lazySpace).join()").asString(), "LazyBase,LazyChild,LazyUnread,LazyWrapped");
}

// The classes die with their virtual machine whether they were made or not; the next boot starts lazy again.
TEST_F(LazyClassTest, ARestartForgetsMadeAndUnmadeClassesAlike) {
    {
        se::ScopedHandleScope scope;
        EXPECT_EQ(number("new lazySpace.LazyBase(2).add(1)"), 3);
    }
    engine->queueRegistration(registerLazyFamily);
    ASSERT_TRUE(engine->boot());
    se::ScopedHandleScope scope;
    EXPECT_EQ(installed(), "LazyOnGlobal ");
    EXPECT_EQ(number("new lazySpace.LazyChild(1).add(2)"), 3);
    EXPECT_EQ(g_lazy.hooks, (std::vector<std::string>{"LazyBase:before"}));
    engine.reset();
    EXPECT_EQ(Counter::alive, 0);
}
