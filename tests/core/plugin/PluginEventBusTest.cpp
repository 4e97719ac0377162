/*
 * Tests plugin buses that are looked up by number and pass an event to the listeners in their
 * groups. A dispatch compares the event's name with each listener's own and calls those that are
 * equal, group by group. Buses outlive the tests, so groups have to be taken out again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/plugin/PluginEventBus.h"

namespace {

using namespace qz::plugin;

// Records its name and the event's first argument. The log is borrowed and must outlive the
// listener.
class NamedListener final : public Listener {
public:
    NamedListener(std::string name, std::vector<std::string> *log) : _name(std::move(name)), _log(log) {}
    void handle(const EventBase &event) override {
        // The cast is unchecked, so this listener may be given only script engine events.
        const auto &typed = static_cast<const ScriptEngineEventType &>(event);
        _log->push_back(_name + ":" + std::to_string(static_cast<int>(std::get<0>(typed.args))));
    }
    const char *eventName() const override { return _name.c_str(); }

private:
    std::string _name;
    std::vector<std::string> *_log;
};

TEST(PluginEventBus, BusesAreMadeOnFirstRequestAndKeptById) {
    Bus &zero = getBus(0);
    EXPECT_EQ(&zero, &getBus(0));
    Bus &fresh = getBus(4711);
    EXPECT_NE(&fresh, &zero);
    EXPECT_EQ(fresh.groupCount(), 0U);
    fresh.dispatch(ScriptEngineEventType(ScriptEngineEvent::POST_INIT)); // no groups: nothing happens
}

TEST(PluginEventBus, DispatchMatchesNamesByteForByteAcrossGroups) {
    std::vector<std::string> log;
    ListenerGroup first;
    first.listeners.push_back(std::make_shared<NamedListener>("E", &log));
    first.listeners.push_back(std::make_shared<NamedListener>("e", &log));
    ListenerGroup second;
    second.listeners.push_back(std::make_shared<NamedListener>("E ", &log));
    second.listeners.push_back(std::make_shared<NamedListener>("E", &log));

    Bus &bus = getBus(77);
    bus.addGroup(&first);
    bus.addGroup(&second);
    ScriptEngineEventType event(ScriptEngineEvent::POST_INIT);
    EXPECT_STREQ(event.eventName(), "E");
    bus.dispatch(event);
    EXPECT_EQ(log, (std::vector<std::string>{"E:0", "E:0"}));
    // The bus was given the addresses of two locals, so both must leave it before they go out of
    // scope.
    bus.removeGroup(&first);
    bus.removeGroup(&second);
    EXPECT_EQ(bus.groupCount(), 0U);
}

} // namespace
