#pragma once

// What every agent shares: the backend object it owns (its actor) and the named messages through which it hands
// work to the render thread. A message is one callable built in place in a queue chunk; the same callable runs at
// once when the queue is in immediate mode, so the call made now and the call made later on the render thread are
// written once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/threading/MessageQueue.h"

namespace qz {

template <typename Actor>
class Agent {
public:
    explicit Agent(Actor *actor) noexcept : _actor(actor) {}
    Agent(const Agent &) = delete;
    Agent &operator=(const Agent &) = delete;

    Actor *getActor() const noexcept { return _actor; }
    // Forgets the actor without deleting it; for actors that another owner deletes.
    void detachActor() noexcept { _actor = nullptr; }

protected:
    ~Agent() = default;

    Actor *_actor{nullptr};
};

// A message name as a template argument, so that each kind of message is its own class with its fixed name.
template <size_t N>
struct MessageName {
    constexpr MessageName(const char (&text)[N]) { std::copy_n(text, N, chars); } // NOLINT(google-explicit-constructor)
    char chars[N]{};
};

template <MessageName Name, typename F>
class NamedMessage final : public Message {
public:
    explicit NamedMessage(F &&fn) : _fn(std::move(fn)) {}
    explicit NamedMessage(const F &fn) : _fn(fn) {}
    void execute() override { _fn(); }
    const char *getName() const noexcept override { return Name.chars; }

private:
    F _fn;
};

// Runs `fn` now when the queue is immediate, otherwise posts it as the message `Name`. Nothing is published here.
template <MessageName Name, typename F>
void enqueueMessage(MessageQueue *queue, F &&fn) {
    using Fn = std::decay_t<F>;
    if (queue->isImmediateMode()) {
        Fn call(std::forward<F>(fn));
        call();
    } else {
        queue->post<NamedMessage<Name, Fn>>(std::forward<F>(fn));
    }
}

// Copies `count` elements into a data block of the queue (they stay valid until the render thread has run the
// message that follows); null for an empty array. An immediate queue runs the call at once, so the caller's
// array itself is returned.
template <typename T>
const T *copyToQueue(MessageQueue *queue, const T *source, uint32_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "queue data blocks hold plain values");
    if (count == 0 || source == nullptr) return nullptr;
    if (queue->isImmediateMode()) return source;
    auto *block = reinterpret_cast<T *>(queue->allocateData(static_cast<uint32_t>(sizeof(T) * count)));
    std::memcpy(static_cast<void *>(block), source, sizeof(T) * count);
    return block;
}

// Reserves `count` elements in a data block of the queue, for the caller to fill.
template <typename T>
T *reserveInQueue(MessageQueue *queue, uint32_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "queue data blocks hold plain values");
    if (count == 0) return nullptr;
    return reinterpret_cast<T *>(queue->allocateData(static_cast<uint32_t>(sizeof(T) * count)));
}

} // namespace qz
