/*
 * Checks how se::ScriptEngine runs script and how it starts, restarts and stops. The fixture tests
 * use an engine that is already booted and look at the log, the reported errors and the out
 * values. The ScriptEngineBoot tests construct their own engine and have to queue a registration
 * before each boot that is to succeed. Booting a running engine tears the old machine down first,
 * so objects kept from it must turn empty rather than reach into the new one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/plugin/PluginEventBus.h"

#include "bindings/jswrapper/EngineFixture.h"

using setest::EngineTest;
using setest::LogCapture;

namespace {
// The log line without its time prefix ("HH:MM:SS ").
std::string linesWithoutTime(const std::string &log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // A last line without a newline ends where the log ends.
        if (end == std::string::npos) end = log.size();
        // The prefix is 8 characters of time and a space, 9 in all. A line no longer than that
        // carries no message and is dropped.
        if (end - start > 9) out += log.substr(start + 9, end - start - 9) + "\n";
        start = end + 1;
    }
    return out;
}
} // namespace

TEST_F(EngineTest, ConsoleWritesJsLinesAtTheMethodsLevel) {
    // Placeholders consume arguments from the left and leftovers follow after a space: '%d%' with
    // 5 and 6 turns %d into 5, keeps the lone percent sign and appends 6, giving "5% 6". Numbers
    // print with up to 17 significant digits, so 0.1 shows its stored value. An empty expectation
    // means that nothing is logged at all, as for a failed assert without a message.
    struct Case {
        const char *script;
        const char *lines;
    } cases[] = {
        {"console.log('a %s b', 1)", "[DEBUG]: JS: a 1 b\n"},
        {"console.log('x', 'y')", "[DEBUG]: JS: x y\n"},
        {"console.debug(0.1)", "[DEBUG]: JS: 0.10000000000000001\n"},
        {"console.info('i', true, null)", "[INFO]: JS: i true null\n"},
        {"console.warn('%d%', 5, 6)", "[WARN]: JS: 5% 6\n"},
        {"console.error('%f items', 2.5)", "[ERROR]: JS: 2.5 items\n"},
        {"console.assert(false, 'm')", "[WARN]: JS: m\n"},
        {"console.assert(false, 'n %s', 'k')", "[WARN]: JS: n k\n"},
        {"console.log()", ""},
        {"console.assert(true, 'no'); console.assert(0, 'no'); console.assert(false)", ""},
        {"log('plain'); log(5)", "[DEBUG]: JS: plain\n"},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case keeps one script's output out of the next comparison.
        LogCapture capture;
        eval(c.script);
        EXPECT_EQ(linesWithoutTime(capture.take()), c.lines) << c.script;
    }
    EXPECT_EQ(eval("scriptEngineType").asString(), "V8");
    EXPECT_TRUE(eval("window === this").asBoolean());
}

TEST_F(EngineTest, EvaluationRules) {
    se::ScopedHandleScope scope;
    const char withNul[] = "var upToNul = 1;\0 this is not script(";
    // With length 0 the text is read up to its first zero byte; had the rest been included, it
    // would not parse.
    EXPECT_TRUE(engine->evalString(withNul, 0));
    EXPECT_EQ(number("upToNul"), 1);

    se::Value kept(5);
    EXPECT_TRUE(engine->evalString("undefined", 0, &kept));
    EXPECT_EQ(kept.asInt32(), 5); // an undefined result leaves the out value alone

    // Starts as true so that only a refusal by the engine can turn it false. The join guarantees
    // that the result is written before it is checked.
    bool fromOtherThread = true;
    std::thread([&] { fromOtherThread = engine->evalString("1", 0); }).join();
    EXPECT_FALSE(fromOtherThread);

    LogCapture capture;
    // The name exists on the global object but holds a string, so the call is refused and logged.
    EXPECT_FALSE(engine->callFunction(engine->globalObject(), "scriptEngineType", 0, nullptr));
    EXPECT_NE(capture.take().find("scriptEngineType is not a function: V8"), std::string::npos);
    eval("function twice(a) { return a * 2; }");
    se::Value arg(21), out;
    EXPECT_TRUE(engine->callFunction(engine->globalObject(), "twice", 1, &arg, &out));
    EXPECT_EQ(out.asInt32(), 42);
}

// Two failures that differ: a file the delegate denies raises a script error that reaches the
// reports, while a file that exists but reads as empty is only logged. In the delegate the second
// function supplies the text and the third says whether the file exists.
TEST_F(EngineTest, MissingScriptRaisesAReportedError) {
    engine->setFileDelegate({nullptr, nullptr, [](const std::string &) { return false; }, nullptr});
    EXPECT_FALSE(engine->runScript("nowhere/missing.js"));
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].message, "Error: Failed to require file 'nowhere/missing.js', not found!\n");

    std::string read;
    engine->setFileDelegate({nullptr,
                             [&](const std::string &path) {
                                 read = path;
                                 return std::string("7 * 6");
                             },
                             [](const std::string &) { return true; }, nullptr});
    se::Value out;
    EXPECT_TRUE(engine->runScript("src/answer.js", &out));
    EXPECT_EQ(read, "src/answer.js");
    EXPECT_EQ(out.asInt32(), 42);

    engine->setFileDelegate({nullptr, [](const std::string &) { return std::string(); },
                             [](const std::string &) { return true; }, nullptr});
    LogCapture capture;
    // The missing file above left one report, which would hide whether the empty one adds another.
    reports.clear();
    EXPECT_FALSE(engine->runScript("src/empty.js", &out));
    EXPECT_NE(capture.take().find("E/ ScriptEngine::runScript script src/empty.js, buffer is empty!"),
              std::string::npos);
    EXPECT_TRUE(reports.empty());
    // Still the 42 of the successful run: a failed run does not touch the out value.
    EXPECT_EQ(out.asInt32(), 42);
}

namespace {
// Shared by the tests below, so each clears it before it queues its callbacks.
std::vector<std::string> g_order;
bool first(se::Object *global) {
    g_order.push_back("first");
    // The result of the write is the callback's own result, so a failed write would stop the boot
    // as well.
    return global->writeProperty("registered", se::Value(1));
}
bool failing(se::Object *) {
    g_order.push_back("failing");
    return false;
}
bool never(se::Object *) {
    g_order.push_back("never");
    return true;
}
} // namespace

TEST(ScriptEngineBoot, RegistrationsRunInOrderUntilOneFails) {
    se::ScriptEngine engine;
    engine.tearDown(); // never booted: nothing happens
    EXPECT_FALSE(engine.boot()); // an empty registration list
    g_order.clear();
    engine.queueRegistration(first);
    engine.queueRegistration(failing);
    engine.queueRegistration(never);
    // The earlier refusal of an empty list does not spoil the engine: this boot gets as far as the
    // second callback, whose false return keeps the third from running.
    EXPECT_FALSE(engine.boot());
    EXPECT_EQ(g_order, (std::vector<std::string>{"first", "failing"}));
    EXPECT_TRUE(engine.isInitialised()); // a failed boot leaves the globals in place
    se::Value out;
    // What the first callback registered survives the failed boot: 1 + 1 = 2.
    EXPECT_TRUE(engine.evalString("registered + 1", 0, &out));
    EXPECT_EQ(out.asInt32(), 2);
}

namespace {
struct PluginCounter final : qz::plugin::Listener {
    int posts = 0;
    void handle(const qz::plugin::EventBase &event) override {
        // The cast is unchecked, so this listener may only be handed events of that type.
        auto &e = static_cast<const qz::plugin::ScriptEngineEventType &>(event);
        if (std::get<0>(e.args) == qz::plugin::ScriptEngineEvent::POST_INIT) ++posts;
    }
    const char *eventName() const override { return "E"; }
};
} // namespace

TEST(ScriptEngineBoot, RestartBootsAFreshMachineAndLeavesOldHandlesStale) {
    auto plugin = std::make_shared<PluginCounter>();
    qz::plugin::ListenerGroup group;
    group.listeners.push_back(plugin);
    // The bus gets a pointer to a local variable, so the group must be removed again before the
    // test returns.
    qz::plugin::getBus(0).addGroup(&group);
    se::ScriptEngine engine;
    std::vector<se::ScriptEngineStage> stages;
    qz::event::Listener<se::ScriptEngineStageEvent> stageListener([&](se::ScriptEngineStage s) { stages.push_back(s); });
    int hooks = 0;
    // The hooks add 1 and 10, so a total of 11 shows that each ran exactly once.
    engine.queueBeforeCleanupHook([&] { ++hooks; });
    engine.queueAfterCleanupHook([&] { hooks += 10; });
    g_order.clear();
    engine.queueRegistration(first);
    ASSERT_TRUE(engine.boot());
    const int32_t generation = engine.generation();

    // Both outlive the handle scope and the first machine, one as a rooted raw pointer and one
    // inside a value.
    se::Object *rooted = nullptr;
    se::Value held;
    {
        se::ScopedHandleScope scope;
        engine.evalString("var fromFirstMachine = {x: 1}; fromFirstMachine", 0, &held);
        rooted = se::Object::newPlainObject();
        rooted->addRoot();
        rooted->writeProperty("y", se::Value(2));
    }

    engine.queueRegistration(first); // tear-down empties the list: queue again before every boot
    ASSERT_TRUE(engine.boot());
    EXPECT_EQ(g_order, (std::vector<std::string>{"first", "first"}));
    EXPECT_EQ(engine.generation(), generation + 1);
    EXPECT_EQ(hooks, 11);
    EXPECT_EQ(plugin->posts, 2);
    qz::plugin::getBus(0).removeGroup(&group);
    // The cleanup pair in the middle comes from the second boot, which tears down the running
    // machine before it starts anew.
    EXPECT_EQ(stages, (std::vector<se::ScriptEngineStage>{
                          se::ScriptEngineStage::BeforeInit, se::ScriptEngineStage::AfterInit,
                          se::ScriptEngineStage::BeforeCleanup, se::ScriptEngineStage::AfterCleanup,
                          se::ScriptEngineStage::BeforeInit, se::ScriptEngineStage::AfterInit}));

    se::ScopedHandleScope scope;
    se::Value out;
    // typeof does not throw for an undeclared name, so the evaluation succeeds and shows that the
    // global object is new.
    EXPECT_TRUE(engine.evalString("typeof fromFirstMachine", 0, &out));
    EXPECT_EQ(out.asString(), "undefined");
    EXPECT_TRUE(engine.evalString("registered", 0, &out));
    EXPECT_EQ(out.asInt32(), 1);

    // Handles from the first machine read as empty and are released without touching the new isolate.
    EXPECT_TRUE(held.asObject()->isEmpty());
    EXPECT_FALSE(held.asObject()->readProperty("x", &out));
    EXPECT_TRUE(rooted->isEmpty());
    EXPECT_FALSE(rooted->writeProperty("y", se::Value(3)));
    // Takes away the root from the first machine, then adds and removes another, to show that root
    // calls on a stale object are harmless.
    rooted->removeRoot();
    rooted->addRoot();
    rooted->removeRoot();
    rooted->decRef();
    held.assignUndefined();
    // A collection and one more script show that releasing the stale objects left the new machine
    // in working order.
    engine.garbageCollect();
    EXPECT_TRUE(engine.evalString("[1, 2, 3].length", 0, &out));
    EXPECT_EQ(out.asInt32(), 3);
}

TEST(ScriptEngineBoot, PendingDebuggerEndpointIsTakenAtBoot) {
    // Set through a static call before any engine exists; the engine picks the values up when it
    // boots.
    se::ScriptEngine::setPendingDebuggerEndpoint("0.0.0.0", 6086, true);
    se::ScriptEngine engine;
    engine.queueRegistration([](se::Object *) { return true; });
    ASSERT_TRUE(engine.boot());
    EXPECT_EQ(engine.debuggerAddress(), "0.0.0.0");
    EXPECT_EQ(engine.debuggerPort(), 6086U);
    EXPECT_TRUE(engine.debuggerPauseOnStart());
}
