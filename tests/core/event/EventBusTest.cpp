/*
 * Checks how a process-wide event bus treats its listeners: who is called, in what order and with
 * which arguments, and what happens when the list changes while a broadcast walks it. A Listener
 * joins its event's container when constructed and leaves when destroyed, so several tests change
 * the list simply by making or resetting a unique_ptr inside a callback. Callbacks write to
 * locals, which are checked once the broadcast returns. Tests of such changes often broadcast
 * twice, because an addition made in the first round is heard only in the second.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event/EngineEvents.h"

namespace {

using qz::event::EventBus;
using qz::event::Listener;

// Containers are process-wide, so every test broadcasts its own event types.
QZ_DECLARE_BUS_EVENT(OrderEvent, int);
QZ_DECLARE_BUS_EVENT(AddDuringEvent);
// Two tests share this type. Their listeners are locals that unregister when the test ends, so the
// container holds none of them when the other test starts.
QZ_DECLARE_BUS_EVENT(RemoveDuringEvent);
QZ_DECLARE_BUS_EVENT(NestedEvent, int);
QZ_DECLARE_BUS_EVENT(ReAddEvent);
QZ_DECLARE_BUS_EVENT(NobodyEvent);

// A callback may be supplied after construction, as for the last listener. One without a callback
// and one that is disabled are passed over rather than treated as errors.
TEST(EventBus, CallsEnabledBoundListenersInRegistrationOrderWithTheArguments) {
    std::vector<std::string> calls;
    Listener<OrderEvent> first([&](int v) { calls.push_back("first " + std::to_string(v)); });
    Listener<OrderEvent> unbound;
    Listener<OrderEvent> disabled([&](int) { calls.push_back("disabled"); });
    disabled.setEnabled(false);
    Listener<OrderEvent> last;
    last.bind([&](int v) { calls.push_back("last " + std::to_string(v)); });

    EventBus::broadcast<OrderEvent>(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "last 7"}));
}

TEST(EventBus, BroadcastWithoutListenersCreatesTheContainerAndCallsNothing) {
    EventBus::broadcast<NobodyEvent>();
    EXPECT_EQ(EventBus::getContainer<NobodyEvent>().head(), nullptr);
    // The depth counts running broadcasts, so 0 means this one undid its own increment even though
    // it had nobody to call.
    EXPECT_EQ(EventBus::getContainer<NobodyEvent>().dispatchDepth(), 0);
}

TEST(EventBus, RecordsReachListenersByReference) {
    qz::WindowEvent sent;
    sent.type = qz::WindowEvent::Type::RESIZED;
    sent.width = 640;
    sent.height = 480;
    sent.windowId = 3;
    const qz::WindowEvent *seen = nullptr;
    Listener<qz::WindowEvent> listener([&](const qz::WindowEvent &event) { seen = &event; });
    EventBus::broadcast<qz::WindowEvent>(sent);
    // Comparing addresses rather than fields shows that no copy was made on the way. Keeping the
    // pointer is fine here because the record outlives the broadcast.
    EXPECT_EQ(seen, &sent);

    float dt = 0.0F;
    Listener<qz::TickEvent> tick([&](float seconds) { dt = seconds; });
    EventBus::broadcast<qz::TickEvent>(0.25F);
    EXPECT_EQ(dt, 0.25F);
}

TEST(EventBus, ListenersAddedDuringABroadcastJoinAfterItInReverseOrder) {
    std::vector<std::string> calls;
    std::unique_ptr<Listener<AddDuringEvent>> a;
    std::unique_ptr<Listener<AddDuringEvent>> b;
    Listener<AddDuringEvent> adder([&] {
        calls.push_back("adder");
        // Without this guard the second broadcast would replace both listeners while it runs, and
        // the expected order below would no longer hold.
        if (a) return;
        a = std::make_unique<Listener<AddDuringEvent>>([&] { calls.push_back("A"); });
        b = std::make_unique<Listener<AddDuringEvent>>([&] { calls.push_back("B"); });
    });
    Listener<AddDuringEvent> tail([&] { calls.push_back("tail"); });

    EventBus::broadcast<AddDuringEvent>();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "tail"}));

    calls.clear();
    EventBus::broadcast<AddDuringEvent>();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "tail", "B", "A"}));
}

// The first listener is registered ahead of the one that destroys it, so it has already run in the
// first round; only the second round shows that both are gone.
TEST(EventBus, RemovalsDuringABroadcastSkipTheListenerAndFreeItAfterwards) {
    std::vector<std::string> calls;
    auto later = std::make_unique<Listener<RemoveDuringEvent>>([&] { calls.push_back("later"); });
    std::unique_ptr<Listener<RemoveDuringEvent>> self;
    self = std::make_unique<Listener<RemoveDuringEvent>>([&] {
        calls.push_back("self");
        later.reset(); // destroyed while the broadcast still walks past its entry
        self.reset();  // removes the running listener
    });
    Listener<RemoveDuringEvent> next([&] { calls.push_back("next"); });

    EventBus::broadcast<RemoveDuringEvent>();
    EXPECT_EQ(calls, (std::vector<std::string>{"later", "self", "next"}));

    calls.clear();
    EventBus::broadcast<RemoveDuringEvent>();
    EXPECT_EQ(calls, (std::vector<std::string>{"next"}));
}

// Here the removed listener stands behind the remover and has not been reached yet, so a single
// broadcast is enough to show the skip.
TEST(EventBus, LaterListenerRemovedByAnEarlierOneIsNotCalled) {
    std::vector<std::string> calls;
    std::unique_ptr<Listener<RemoveDuringEvent>> victim;
    Listener<RemoveDuringEvent> remover([&] {
        calls.push_back("remover");
        victim.reset();
    });
    victim = std::make_unique<Listener<RemoveDuringEvent>>([&] { calls.push_back("victim"); });
    EventBus::broadcast<RemoveDuringEvent>();
    EXPECT_EQ(calls, (std::vector<std::string>{"remover"}));
}

TEST(EventBus, NestedBroadcastAppliesPendingChangesWhenTheOuterOneEnds) {
    std::vector<std::string> calls;
    std::unique_ptr<Listener<NestedEvent>> added;
    Listener<NestedEvent> outer([&](int depth) {
        calls.push_back("outer " + std::to_string(depth));
        if (depth == 0) {
            added = std::make_unique<Listener<NestedEvent>>([&](int d) { calls.push_back("added " + std::to_string(d)); });
            // The inner broadcast starts after the addition but still does not call the new
            // listener, since the outer walk is unfinished: only "outer 1" is recorded. When it
            // returns, the depth drops from 2 to 1, not to 0.
            EventBus::broadcast<NestedEvent>(1);
            EXPECT_EQ(EventBus::getContainer<NestedEvent>().dispatchDepth(), 1);
        }
    });
    EventBus::broadcast<NestedEvent>(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 0", "outer 1"}));

    calls.clear();
    EventBus::broadcast<NestedEvent>(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 2", "added 2"}));
}

TEST(EventBus, ARemovedListenerCanBeAddedAgainAndIsRemovedOnlyOnce) {
    int calls = 0;
    Listener<ReAddEvent> listener([&] { ++calls; });
    EventBus::removeListener(&listener);
    EXPECT_FALSE(listener.isRegistered());
    EventBus::broadcast<ReAddEvent>();
    EXPECT_EQ(calls, 0);

    EventBus::addListener(&listener);
    EventBus::addListener(&listener); // already registered: ignored
    EventBus::broadcast<ReAddEvent>();
    EXPECT_EQ(calls, 1);

    // Removed inside a broadcast and then destroyed in the same broadcast: one deferred free, no second queueing.
    auto inner = std::make_unique<Listener<ReAddEvent>>();
    Listener<ReAddEvent> killer([&] {
        // The second broadcast finds the pointer already null and leaves here. Both rounds still
        // reach the counting listener, taking the count from 1 to 2 and then to 3.
        if (!inner) return;
        EventBus::removeListener(inner.get());
        inner.reset();
    });
    EventBus::broadcast<ReAddEvent>();
    EXPECT_EQ(calls, 2);
    EventBus::broadcast<ReAddEvent>();
    EXPECT_EQ(calls, 3);
}

} // namespace
