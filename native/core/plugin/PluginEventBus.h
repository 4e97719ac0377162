#pragma once

// Engine life-cycle events for native plugins, matched to listeners by name. Buses are numbered and made when
// first asked for.

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace qz::plugin {

class EventBase {
public:
    virtual ~EventBase() = default;
    virtual const char *eventName() const = 0;
};

enum class ScriptEngineEvent : int32_t {
    POST_INIT = 0, // sent when the script engine has installed its globals
    BEFORE_CLEANUP = 1,
    AFTER_CLEANUP = 2,
};

// The name of the event over each argument tuple.
template <typename ArgsTuple>
struct EventName;
template <>
struct EventName<std::tuple<ScriptEngineEvent>> {
    static constexpr const char *value = "E";
};

template <typename ArgsTuple>
class Event final : public EventBase {
public:
    Event() = default;
    template <typename... A>
    explicit Event(A &&...values) : args(std::forward<A>(values)...) {}
    const char *eventName() const override { return EventName<ArgsTuple>::value; }

    ArgsTuple args;
};

using ScriptEngineEventType = Event<std::tuple<ScriptEngineEvent>>;

// Implemented by a plugin: receives the events whose name equals its own.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void handle(const EventBase &event) = 0;
    virtual const char *eventName() const = 0;
};

struct ListenerGroup {
    std::vector<std::shared_ptr<Listener>> listeners;
};

class Bus {
public:
    // Every listener of every group whose name matches byte for byte is called, in order.
    void dispatch(const EventBase &event) const;

    // The bus keeps only the pointer; the plugin keeps the group alive while it is attached.
    void addGroup(ListenerGroup *group) { _groups.push_back(group); }
    void removeGroup(ListenerGroup *group);
    size_t groupCount() const { return _groups.size(); }

private:
    std::vector<ListenerGroup *> _groups;
};

// The bus with this id; a new id gets an empty bus. Main thread only.
Bus &getBus(int32_t id);

} // namespace qz::plugin
