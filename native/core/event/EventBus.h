#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "core/event/RingList.h"

namespace qz::event {

class BusEventListenerBase;

// One registration of a listener in its event type's container. The container owns it; while a broadcast is
// running a removed entry stays linked with `listener` cleared until the outermost broadcast ends.
struct BusEventListenerEntry {
    BusEventListenerEntry *next{nullptr};
    BusEventListenerEntry *prev{nullptr};
    BusEventListenerBase *listener{nullptr};
};

// Untyped part of a bus listener: its registration and its enabled switch.
class BusEventListenerBase {
public:
    BusEventListenerBase(const BusEventListenerBase &) = delete;
    BusEventListenerBase &operator=(const BusEventListenerBase &) = delete;

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    // True while the listener is in its container (main or pending list).
    bool isRegistered() const { return _entry != nullptr; }

protected:
    BusEventListenerBase() = default;
    ~BusEventListenerBase() = default;

private:
    friend class BusEventListenerContainer;
    BusEventListenerEntry *_entry{nullptr};
    bool _enabled{true};
};

// The listeners of one event type, in broadcast order. Made on first use and never freed, so listeners that are
// static objects may be destroyed in any order at exit.
class BusEventListenerContainer {
public:
    BusEventListenerContainer() = default;
    BusEventListenerContainer(const BusEventListenerContainer &) = delete;
    BusEventListenerContainer &operator=(const BusEventListenerContainer &) = delete;
    virtual ~BusEventListenerContainer();

    // Appends the listener at the end of the main list, or to the pending-add list during a broadcast. A listener
    // that is already registered is left where it is.
    void addListener(BusEventListenerBase *listener);
    // Outside a broadcast the entry is unlinked and freed at once; during one it is only detached from the
    // listener and freed when the outermost broadcast ends. Either way the listener is unregistered on return.
    void removeListener(BusEventListenerBase *listener);
    // Carries out the removals and additions made during broadcasts; called when the outermost broadcast ends.
    void applyPendingChanges();

    BusEventListenerEntry *head() const { return _head; }
    int32_t dispatchDepth() const { return _dispatchDepth; }
    void beginDispatch() { ++_dispatchDepth; }
    void endDispatch() {
        if (--_dispatchDepth == 0 && (!_pendingRemovals.empty() || _pendingHead != nullptr)) {
            applyPendingChanges();
        }
    }

private:
    bool isInList(const BusEventListenerEntry *first, const BusEventListenerEntry *entry) const;

    BusEventListenerEntry *_head{nullptr};
    BusEventListenerEntry *_pendingHead{nullptr};
    std::vector<BusEventListenerEntry *> _pendingRemovals;
    int32_t _dispatchDepth{0};
};

// What a listener of event type E is called with. A record type (qz::WindowEvent, ...) is passed by const
// reference; an event declared with QZ_DECLARE_BUS_EVENT names its own argument list.
template <typename E>
struct BusEventTraits {
    using Handler = void(const E &);
};
template <typename E>
    requires requires { typename E::BusHandler; }
struct BusEventTraits<E> {
    using Handler = typename E::BusHandler;
};

template <typename E>
class Listener;

class EventBus {
public:
    // The container of E, made by the first listener or the first broadcast.
    template <typename E>
    static BusEventListenerContainer &getContainer() {
        static BusEventListenerContainer *const container = new BusEventListenerContainer();
        return *container;
    }

    template <typename E>
    static void addListener(Listener<E> *listener) {
        getContainer<E>().addListener(listener);
    }
    template <typename E>
    static void removeListener(Listener<E> *listener) {
        getContainer<E>().removeListener(listener);
    }

    // Calls every enabled, bound listener of E in list order on the calling thread. Listeners added or removed by
    // a handler take effect when the outermost broadcast of E ends.
    template <typename E, typename... Args>
    static void broadcast(Args &&...args);
};

// A listener of bus event E. It registers itself on construction and unregisters on destruction; bind() sets the
// function it calls.
template <typename E>
class Listener final : public BusEventListenerBase {
public:
    using Handler = typename BusEventTraits<E>::Handler;

    Listener() { EventBus::getContainer<E>().addListener(this); }
    template <typename F>
        requires std::constructible_from<std::function<Handler>, F>
    explicit Listener(F &&handler) : Listener() {
        bind(std::forward<F>(handler));
    }
    ~Listener() { EventBus::getContainer<E>().removeListener(this); }

    template <typename F>
    void bind(F &&handler) {
        _handler = std::forward<F>(handler);
    }
    void reset() { _handler = nullptr; }
    bool isBound() const { return static_cast<bool>(_handler); }

private:
    friend class EventBus;
    std::function<Handler> _handler;
};

template <typename E, typename... Args>
void EventBus::broadcast(Args &&...args) {
    BusEventListenerContainer &container = getContainer<E>();
    container.beginDispatch();
    BusEventListenerEntry *entry = container.head();
    while (entry != nullptr) {
        // Nothing is unlinked from the main list during a broadcast, so the saved link stays valid.
        BusEventListenerEntry *const next = entry->next;
        if (entry->listener != nullptr) {
            auto *listener = static_cast<Listener<E> *>(entry->listener);
            if (listener->isEnabled() && listener->_handler) {
                listener->_handler(args...);
            } else {
                QZ_LOGD("EventBus[%s] has no listener found!", "Engine");
            }
        }
        if (next == container.head()) break;
        entry = next;
    }
    container.endDispatch();
}

} // namespace qz::event

// Declares a bus event type that carries plain arguments instead of a record:
// QZ_DECLARE_BUS_EVENT(ResizeEvent, int, int, uint32_t) gives listeners of type void(int, int, uint32_t).
#define QZ_DECLARE_BUS_EVENT(Name, ...)          \
    struct Name {                                \
        using BusHandler = void(__VA_ARGS__);    \
    }
