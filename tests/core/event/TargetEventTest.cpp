/*
 * Tests a listener set that belongs to one target and can hold several event kinds at once. Adding
 * a listener returns an id, which is the only handle for removing it, and a dispatch passes the
 * target and the arguments to the main-list listeners of that kind. The first group uses a fixture
 * around engine status events; the second declares small event kinds of its own to check that
 * kinds do not disturb each other. Both also change the set from inside a callback, where the
 * listeners still waiting must be skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/event/EngineEvents.h"

namespace {

using qz::EngineStatus;
using qz::EngineStatusChangeEvent;

// Gives each test a fresh set and call record. The callbacks capture the fixture, so they are
// valid only while it lives.
struct StatusListeners : ::testing::Test {
    // The engine class lives above this library; a target is only ever passed on, never dereferenced.
    int engineObject{0};
    qz::BaseEngine *const engine = reinterpret_cast<qz::BaseEngine *>(&engineObject);
    qz::event::TargetEventListenerSet set;
    std::vector<std::string> calls;

    // Registers a callback that checks the target and records the name with the numeric status:
    // "a" dispatched with ON_CLOSE gives "a 3". Returns the id needed for removal.
    uint32_t add(const std::string &name, bool secondary = false, bool once = false) {
        return set.addEventListener<EngineStatusChangeEvent>(
            [this, name](qz::BaseEngine *target, EngineStatus status) {
                EXPECT_EQ(target, engine);
                calls.push_back(name + " " + std::to_string(static_cast<int>(status)));
            },
            secondary, once);
    }
    void dispatch(EngineStatus status) { set.dispatch<EngineStatusChangeEvent>(engine, status); }
};

// Ids start at 1 and run on across both lists, so the secondary listener takes 3 and "b" gets 4.
// The secondary one is never called by these dispatches, and "once" is missing from the second
// round.
TEST_F(StatusListeners, DispatchCallsMainListInOrderAndOnceListenersOnlyFirstTime) {
    EXPECT_EQ(add("a"), 1U);
    EXPECT_EQ(add("once", false, true), 2U);
    EXPECT_EQ(add("secondary", true), 3U);
    EXPECT_EQ(add("b"), 4U);

    dispatch(EngineStatus::ON_START);
    dispatch(EngineStatus::ON_CLOSE);
    EXPECT_EQ(calls, (std::vector<std::string>{"a 0", "once 0", "b 0", "a 3", "b 3"}));
}

TEST_F(StatusListeners, RemovalSearchesBothListsAndIgnoresUnknownIds) {
    const uint32_t a = add("a");
    const uint32_t secondary = add("secondary", true);
    add("b");
    // No listener has this id, and the call must leave the others alone.
    set.removeEventListener(999);
    set.removeEventListener(secondary);
    set.removeEventListener(a);
    dispatch(EngineStatus::ON_PAUSE);
    EXPECT_EQ(calls, (std::vector<std::string>{"b 1"}));
    EXPECT_FALSE(set.empty());
    set.clear();
    EXPECT_TRUE(set.empty());
}

TEST_F(StatusListeners, ListenerRemovedDuringADispatchIsSkippedAndDeletedAfterIt) {
    uint32_t victim = 0;
    set.addEventListener<EngineStatusChangeEvent>([&](qz::BaseEngine *, EngineStatus) {
        calls.push_back("remover");
        // The id is captured by reference because the victim is added after this callback and its
        // id is not known yet. In the second dispatch the id is already gone, so the removal does
        // nothing.
        set.removeEventListener(victim);
    });
    victim = add("victim");
    add("tail");
    dispatch(EngineStatus::ON_RESUME);
    dispatch(EngineStatus::ON_RESUME);
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "tail 2", "remover", "tail 2"}));
}

// Two kinds sharing one set, as a node's events do; kind 70 shares the overflow bit with 63.
struct Target {};
QZ_DECLARE_TARGET_EVENT(Ping, Target, "Ping", 5, int);
QZ_DECLARE_TARGET_EVENT(Pong, Target, "Pong", 6, int);
QZ_DECLARE_TARGET_EVENT(Far, Target, "Far", 70, int);
QZ_DECLARE_TARGET_EVENT(Flag, Target, "Flag", 7, bool);

TEST(TargetEventKinds, ACallbackTakingTheArgumentsGetsThemEvenWhenTheRecordWouldConvert) {
    qz::event::TargetEventListenerSet set;
    Target target;
    std::vector<std::string> calls;
    // An event record pointer converts to bool: the callback must still get the argument.
    set.addEventListener<Flag>([&](Target *, bool on) { calls.push_back(on ? "on" : "off"); });
    // A callback may take the whole event record instead of the bare arguments, which then sit in
    // its args tuple.
    set.addEventListener<Flag>([&](Target *, qz::event::Event<Flag> *e) {
        calls.push_back(std::get<0>(e->args) ? "record on" : "record off");
    });
    // False is the telling value: a non-null record pointer turned into bool would be true, and
    // the first callback would record "on".
    set.dispatch<Flag>(&target, false);
    set.dispatch<Flag>(&target, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"off", "record off", "on", "record on"}));
}

// Adds a callback that records the name followed by the argument, such as "ping1". Only the name's
// pointer is captured, so the text must outlive the listener; the callers pass string literals.
template <typename E>
uint32_t addRecorder(qz::event::TargetEventListenerSet &set, std::vector<std::string> &calls, const char *name) {
    return set.addEventListener<E>([&calls, name](Target *, int v) { calls.push_back(name + std::to_string(v)); });
}

TEST(TargetEventKinds, RemovingTheLastListenerOfAKindKeepsTheOtherKindsFiring) {
    qz::event::TargetEventListenerSet set;
    Target target;
    std::vector<std::string> calls;
    const uint32_t ping = addRecorder<Ping>(set, calls, "ping");
    addRecorder<Pong>(set, calls, "pong");
    const uint32_t far = addRecorder<Far>(set, calls, "far");
    set.dispatch<Ping>(&target, 1);
    set.dispatch<Far>(&target, 1);
    // Ping and Far lose their only listeners here, so of the three dispatches with 2 just Pong's
    // is recorded. Adding a Ping listener afterwards must make that kind fire again, which gives
    // "ping3".
    set.removeEventListener(ping);
    set.removeEventListener(far);
    set.dispatch<Ping>(&target, 2);
    set.dispatch<Pong>(&target, 2);
    set.dispatch<Far>(&target, 2);
    addRecorder<Ping>(set, calls, "ping");
    set.dispatch<Ping>(&target, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"ping1", "far1", "pong2", "ping3"}));
}

TEST(TargetEventKinds, ClearingDuringADispatchSkipsTheRestAndDeletesThemAfterwards) {
    qz::event::TargetEventListenerSet set;
    Target target;
    std::vector<std::string> calls;
    set.addEventListener<Ping>([&](Target *, int) {
        calls.push_back("clearer");
        // Clearing covers every kind and both lists, including the secondary Pong listener and the
        // callback now running. The set therefore counts as empty right after the dispatch, and
        // the second dispatch records nothing.
        set.clear();
    });
    set.addEventListener<Ping>([&](Target *, int) { calls.push_back("skipped"); });
    set.addEventListener<Pong>([&](Target *, int) { calls.push_back("pong"); }, true);
    set.dispatch<Ping>(&target, 0);
    EXPECT_TRUE(set.empty());
    set.dispatch<Ping>(&target, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"clearer"}));
}

// Pins the numeric defaults as well as the names, so reordering an enum or changing an initial
// value fails here. A listener built with a null callback still reports its name and kind, and
// forwarding to it returns 0.
TEST(EngineEvents, RecordDefaultsMarkUnsetValues) {
    EXPECT_EQ(qz::WindowEvent{}.type, qz::WindowEvent::Type::UNKNOWN);
    EXPECT_EQ(static_cast<int>(qz::WindowEvent::Type::UNKNOWN), 10);
    EXPECT_EQ(qz::KeyboardEvent{}.key, -1);
    EXPECT_EQ(static_cast<int>(qz::MouseEvent{}.type), 4);
    EXPECT_EQ(static_cast<int>(qz::TouchEvent{}.type), 4);
    qz::event::TargetEventListener<EngineStatusChangeEvent> listener(nullptr);
    EXPECT_STREQ(listener.getEventName(), "EngineStatusChange");
    EXPECT_EQ(listener.kind, 0);
    EXPECT_EQ(listener.forwardToDelegate(nullptr, nullptr), 0);
}

} // namespace
