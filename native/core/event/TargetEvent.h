#pragma once

#include <cstdint>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/event/RingList.h"

namespace qz::event {

// Record of one target-event dispatch, built on the stack. Listeners of the engine status read only `args`.
template <typename E>
struct Event {
    int32_t tag{4};
    bool bubbles{true};
    bool cancelable{true};
    bool stopped{false};
    typename E::TargetType *target{nullptr};
    typename E::TargetType *currentTarget{nullptr};
    typename E::ArgTypes args{};
};

class TargetEventListenerSet;

class TargetEventListenerBase {
public:
    TargetEventListenerBase(const TargetEventListenerBase &) = delete;
    TargetEventListenerBase &operator=(const TargetEventListenerBase &) = delete;
    virtual ~TargetEventListenerBase() { delete delegate; }
    // No listener in the program has a delegate; without one this returns 0.
    virtual int32_t forwardToDelegate(void *target, void *event) {
        return delegate != nullptr ? delegate->forwardToDelegate(target, event) : 0;
    }
    virtual const char *getEventName() const = 0;

    uint32_t id{UINT32_MAX};
    TargetEventListenerBase *prev{nullptr};
    TargetEventListenerBase *next{nullptr};
    bool enabled{true};
    int32_t onceState{0}; // 0 normal, 1 once and not fired yet, 2 once and fired
    int32_t kind{0};
    TargetEventListenerBase *delegate{nullptr};

protected:
    explicit TargetEventListenerBase(const void *eventKey, int32_t eventKind) : kind(eventKind), _eventKey(eventKey) {}

private:
    friend class TargetEventListenerSet;
    const void *_eventKey; // identifies the event type, so one set can hold several
    bool _removed{false};  // removed during a dispatch, deleted when it ends
};

template <typename E>
inline constexpr char targetEventKey = 0;

// A listener of target event E. E names its target type, its argument tuple, its name and its kind, see
// QZ_DECLARE_TARGET_EVENT.
template <typename E>
class TargetEventListener final : public TargetEventListenerBase {
public:
    using TargetType = typename E::TargetType;
    using Callback = std::function<void(TargetType *, Event<E> *)>;

    explicit TargetEventListener(Callback cb) : TargetEventListenerBase(&targetEventKey<E>, E::kind), callback(std::move(cb)) {}
    const char *getEventName() const override { return E::eventName; }

    Callback callback;
};

template <typename F, typename Target, typename Args>
struct InvocableWithArgs;
template <typename F, typename Target, typename... A>
struct InvocableWithArgs<F, Target, std::tuple<A...>> : std::is_invocable<std::decay_t<F> &, Target *, A &...> {};

// The listener set of one target object (for the engine: its status listeners). Main thread only, no lock.
class TargetEventListenerSet {
public:
    TargetEventListenerSet() = default;
    TargetEventListenerSet(const TargetEventListenerSet &) = delete;
    TargetEventListenerSet &operator=(const TargetEventListenerSet &) = delete;
    ~TargetEventListenerSet() { clear(); }

    // Adds a listener whose callback receives the event record; returns its id (ids start at 1). A secondary
    // listener goes to the second list, which dispatches do not walk.
    template <typename E>
    uint32_t addEventListener(typename TargetEventListener<E>::Callback callback, bool secondary = false, bool once = false) {
        auto *listener = new TargetEventListener<E>(std::move(callback));
        listener->id = ++_nextId;
        if (once) listener->onceState = 1;
        ringAppend(secondary ? _secondaryListeners : _listeners, listener);
        if (!secondary) _kinds |= kindBit(E::kind);
        return listener->id;
    }

    // Adds a listener that takes the target and E's arguments, e.g. (BaseEngine *, EngineStatus). Chosen by
    // what the callable accepts: (Node *, bool) must not be taken for the record form, whose event pointer
    // converts to bool.
    template <typename E, typename F>
        requires(InvocableWithArgs<F, typename E::TargetType, typename E::ArgTypes>::value)
    uint32_t addEventListener(F &&typedCallback, bool secondary = false, bool once = false) {
        using Target = typename E::TargetType;
        return addEventListener<E>(
            [fn = std::forward<F>(typedCallback)](Target *target, Event<E> *event) {
                std::apply([&](auto &...args) { fn(target, args...); }, event->args);
            },
            secondary, once);
    }

    // Searches the main list, then the secondary one; an unknown id does nothing. A listener removed while a
    // dispatch runs is skipped from then on and deleted when the outermost dispatch ends.
    void removeEventListener(uint32_t id);

    // Calls the enabled listeners of E in the main list in order; a once-listener fires on the first dispatch
    // only and stays registered.
    template <typename E, typename... Args>
    void dispatch(typename E::TargetType *target, Args &&...args) {
        // Targets with many kinds (nodes) keep their listeners of all kinds in one list: a kind nobody listens
        // to costs one bit test.
        if ((_kinds & kindBit(E::kind)) == 0) return;
        ++_dispatchDepth;
        Event<E> event;
        event.target = target;
        event.currentTarget = target;
        event.args = typename E::ArgTypes(std::forward<Args>(args)...);
        TargetEventListenerBase *const first = _listeners;
        TargetEventListenerBase *listener = first;
        do {
            TargetEventListenerBase *const next = listener->next;
            if (listener->_eventKey == &targetEventKey<E> && listener->enabled && !listener->_removed && listener->onceState != 2) {
                if (listener->onceState == 1) listener->onceState = 2;
                auto &callback = static_cast<TargetEventListener<E> *>(listener)->callback;
                if (callback) callback(target, &event);
            }
            listener = next;
        } while (listener != first && listener != nullptr);
        if (--_dispatchDepth == 0 && _hasRemoved) deleteRemoved();
    }

    bool empty() const { return _listeners == nullptr && _secondaryListeners == nullptr; }
    // Deletes every listener of both lists. During a dispatch the listeners are only marked, so the running walk
    // skips them, and are deleted when it ends.
    void clear();

private:
    static TargetEventListenerBase *find(TargetEventListenerBase *first, uint32_t id);
    void deleteRemoved();
    // Kinds 0 to 62 have a bit each; higher kinds share the last one.
    static constexpr uint64_t kindBit(int32_t kind) {
        return uint64_t{1} << (kind >= 0 && kind < 63 ? kind : 63);
    }
    void recomputeKinds();

    TargetEventListenerBase *_listeners{nullptr};
    TargetEventListenerBase *_secondaryListeners{nullptr};
    int32_t _dispatchDepth{0};
    uint32_t _nextId{0};
    bool _hasRemoved{false};
    uint64_t _kinds{0}; // kinds present in the main list, see kindBit
};

} // namespace qz::event

// Declares a target event: QZ_DECLARE_TARGET_EVENT(EngineStatusChange, BaseEngine, "EngineStatusChange", 0,
// EngineStatus) is sent by a BaseEngine and carries one EngineStatus.
#define QZ_DECLARE_TARGET_EVENT(Name, Target, NameText, Kind, ...) \
    struct Name {                                                  \
        using TargetType = Target;                                 \
        using ArgTypes = std::tuple<__VA_ARGS__>;                  \
        static constexpr const char *eventName = NameText;         \
        static constexpr int32_t kind = Kind;                      \
    }
