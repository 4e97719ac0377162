// The script event dispatcher against a real virtual machine: handler look-up, reused argument objects, the
// controllers' lists, the cached gameTick, and one script call per event after a second init.
#include <gtest/gtest.h>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/ScriptEventDispatcher.h"
#include "bindings/manual/jsb_global.h"
#include "core/event/EngineEvents.h"

namespace {

using qz::event::EventBus;

// Boots a script engine for each test with the dispatcher already initialised. The tests install
// handlers on jsb as script source, broadcast native events on the EventBus, and read back as text
// what the handlers recorded. Registration is queued before boot(), and the dispatcher is
// destroyed before the engine is torn down.
class DispatcherTest : public testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<se::ScriptEngine>();
        engine->queueRegistration(jsb::registerGlobals);
        qz::ScriptEventDispatcher::init();
        // A fatal failure here skips the test body, but TearDown() still runs.
        ASSERT_TRUE(engine->boot());
    }
    void TearDown() override {
        // The dispatcher keeps script objects between events, so it has to go while the virtual
        // machine still exists.
        qz::ScriptEventDispatcher::destroy();
        engine->tearDown();
        engine.reset();
    }
    // ASSERT_TRUE leaves only this helper: a script that fails is recorded as a fatal failure, yet
    // the calling test carries on with its next line.
    void run(const char *source) { ASSERT_TRUE(engine->evalString(source)); }
    // The result is declared after the handle scope and so is destroyed before it; callers get a
    // std::string that needs no scope. Results that are not strings come back through asText().
    std::string text(const char *expression) {
        se::ScopedHandleScope scope;
        se::Value result;
        EXPECT_TRUE(engine->evalString(expression, 0, &result));
        return result.isString() ? result.asString() : result.asText();
    }
    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(DispatcherTest, TouchArrayAndItsObjectsAreReusedAcrossEvents) {
    // The length and identifier are copied during the call because arr and first are shared with
    // the next event. After the second broadcast, seen[0].arr.length would read 1 and
    // seen[0].first.identifier would read 9.
    run("var seen = []; jsb.onTouchStart = function (touches, windowId) {"
        "  seen.push({ arr: touches, n: touches.length, first: touches[0], id: touches[0].identifier, w: windowId });"
        "};");
    qz::TouchEvent three;
    three.type = qz::TouchEvent::Type::BEGAN;
    three.windowId = 1;
    three.touches = {{0.1F, 0.2F, 4}, {0.3F, 0.4F, 5}, {0.5F, 0.6F, 6}};
    EventBus::broadcast<qz::TouchEvent>(three);
    // The copy keeps the type and windowId 1, so only the touch list differs between the two
    // events.
    qz::TouchEvent one = three;
    one.touches = {{0.7F, 0.8F, 9}};
    EventBus::broadcast<qz::TouchEvent>(one);
    EXPECT_EQ(text("String(seen.length)"), "2");
    EXPECT_EQ(text("seen[0].n + ',' + seen[1].n + ',' + seen[0].id + ',' + seen[1].id + ',' + seen[1].w"),
              "3,1,4,9,1");
    EXPECT_EQ(text("String(seen[0].arr === seen[1].arr && seen[0].first === seen[1].first)"), "true");
}

TEST_F(DispatcherTest, MouseAndKeyboardObjectsKeepEarlierPropertiesAndRepeatIsAPress) {
    run("var log = [];"
        "jsb.onMouseDown = function (e) { log.push('down ' + e.button + ' ' + e.x + ' ' + e.xDelta + ' ' + e.windowId); };"
        "jsb.onMouseWheel = function (e) { log.push('wheel ' + e.wheelDeltaY + ' ' + e.x); };"
        "jsb.onKeyDown = function (e) { log.push('down ' + e.keyCode + ' ' + e.repeat + ' ' + e.shiftKey); };"
        "jsb.onKeyUp = function (e) { log.push('up ' + e.keyCode + ' ' + e.repeat); };");
    qz::MouseEvent move;
    move.type = qz::MouseEvent::Type::MOVE;
    move.x = 10.F;
    move.xDelta = 3.F;
    move.windowId = 1;
    EventBus::broadcast<qz::MouseEvent>(move);
    qz::MouseEvent down = move;
    down.type = qz::MouseEvent::Type::DOWN;
    down.x = 12.F;
    down.button = 2;
    EventBus::broadcast<qz::MouseEvent>(down);
    // This event never sets x, so the 12 that onMouseWheel reads is left over from the DOWN event
    // on the same script object. Its y of -1 arrives as wheelDeltaY.
    qz::MouseEvent wheel;
    wheel.type = qz::MouseEvent::Type::WHEEL;
    wheel.y = -1.F;
    EventBus::broadcast<qz::MouseEvent>(wheel);

    qz::KeyboardEvent key;
    key.key = 81;
    key.shiftKeyActive = true;
    // PRESS and REPEAT both reach onKeyDown and differ only in e.repeat. RELEASE comes last to
    // show that repeat goes back to false on the reused object.
    for (auto action : {qz::KeyboardEvent::Action::PRESS, qz::KeyboardEvent::Action::REPEAT,
                        qz::KeyboardEvent::Action::RELEASE}) {
        key.action = action;
        EventBus::broadcast<qz::KeyboardEvent>(key);
    }
    EXPECT_EQ(text("log.join('|')"), "down 2 12 3 1|wheel -1 12|down 81 false true|down 81 true true|up 81 false");
}

// Each controller goes to script as {id, axisInfoList, buttonInfoList, touchInfoList} with new lists of {code,
// value} and {code, isPressed}; the controllers' array and the changed ids' array are each one array, cut to the
// event's length.
TEST_F(DispatcherTest, ControllerEventsGiveEachControllersAxesAndButtonsInReusedArrays) {
    // describe() keeps the array itself for the identity check at the end, but logs its contents
    // at once, because the next controller event overwrites them.
    run("var log = []; var arrays = [];"
        "function describe(kind, controllers) {"
        "  arrays.push(controllers);"
        "  log.push(kind + ' ' + controllers.length + controllers.map(function (c) {"
        "    return ' #' + c.id"
        "      + ' ' + c.axisInfoList.map(function (a) { return a.code + ':' + a.value; }).join(',')"
        "      + ' ' + c.buttonInfoList.map(function (b) { return b.code + ':' + b.isPressed; }).join(',')"
        "      + ' ' + c.touchInfoList.length;"
        "  }).join(''));"
        "}"
        "jsb.onHandleInput = function (c) { describe('handle', c); };"
        "jsb.onControllerInput = function (c) { describe('pad', c); };"
        "jsb.onControllerChange = function (ids) { arrays.push(ids); log.push('ids ' + ids.join(',')); };");
    qz::ControllerEvent handle;
    handle.type = qz::ControllerEvent::Type::HANDLE;
    qz::ControllerInfo first;
    first.controllerId = 3;
    first.axisInfos = {{1, 0.5F}, {2, -1.0F}};
    first.buttonInfos = {{7, true}, {8, false}};
    qz::ControllerInfo second;
    second.controllerId = 4;
    handle.controllerInfos = {first, second};
    EventBus::broadcast<qz::ControllerEvent>(handle);
    qz::ControllerEvent pad;
    pad.type = qz::ControllerEvent::Type::GAMEPAD;
    pad.controllerInfos = {second};
    EventBus::broadcast<qz::ControllerEvent>(pad);
    EventBus::broadcast<qz::ControllerChangeEvent>(qz::ControllerChangeEvent{{4, 9}});
    // An empty change still calls the handler, with the same array cut to length 0, which gives
    // the last log entry 'ids ' with nothing after it.
    EventBus::broadcast<qz::ControllerChangeEvent>(qz::ControllerChangeEvent{{}});
    // isPressed arrives as 1 or 0, not as true or false. Controller 4 has no axes or buttons, so
    // its two empty joins leave three spaces between '#4' and the touch count 0.
    EXPECT_EQ(text("log.join('|')"), "handle 2 #3 1:0.5,2:-1 7:1,8:0 0 #4   0|pad 1 #4   0|ids 4,9|ids ");
    // Entries 0 and 1 come from the handle and gamepad events, which share one array; entries 2
    // and 3 are the two id lists, which share another.
    EXPECT_EQ(text("String(arrays[0] === arrays[1] && arrays[2] === arrays[3] && arrays[0] !== arrays[2])"), "true");
}

TEST_F(DispatcherTest, GameTickIsLookedUpUntilDefinedThenCachedAndGetsWholeMilliseconds) {
    EventBus::broadcast<qz::TickEvent>(0.F); // no gameTick yet: nothing happens, nothing is cached
    run("var ticks = []; var other = 0;"
        "gameTick = function (ms) { ticks.push(ms); };");
    EventBus::broadcast<qz::TickEvent>(0.F);
    // The tick before this line cached the first function, so replacing the global has no effect:
    // the next tick still goes to ticks, giving 2 entries there and 0 in other.
    run("gameTick = function () { other++; };");
    EventBus::broadcast<qz::TickEvent>(0.F);
    EXPECT_EQ(text("ticks.length + ' ' + other"), "2 0");
    // Only the form of the value is checked: a whole number of milliseconds from 0 up to, but not
    // including, one minute.
    EXPECT_EQ(text("String(ticks.every(function (t) { return t === Math.floor(t) && t >= 0 && t < 60000; }))"),
              "true");
}

TEST_F(DispatcherTest, SecondInitDoesNotBindTwiceAndMissingHandlersAreQuiet) {
    // SetUp() has already called init(). If this call bound the listeners again, the single
    // CloseEvent below would count closes up to 2.
    qz::ScriptEventDispatcher::init();
    run("var closes = 0; jsb.onClose = function () { closes++; };");
    EventBus::broadcast<qz::CloseEvent>();
    EventBus::broadcast<qz::WindowLeaveEvent>(); // no handler: nothing is called
    run("jsb.onResize = 5;");                     // not callable: nothing is called
    EventBus::broadcast<qz::ResizeEvent>(640, 480, 1U);
    EXPECT_EQ(text("String(closes)"), "1");
    // destroy() has to bear repeated calls: with the one in TearDown() it runs three times here.
    qz::ScriptEventDispatcher::destroy();
    qz::ScriptEventDispatcher::destroy();
}

} // namespace
