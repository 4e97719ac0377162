#include "renderer/core/LightLifetime.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qz::scene {

namespace {

struct GoneListener {
    const void *owner;
    LightGoneListener listener;
};

// Never destroyed: lights may still go while the process's static objects are torn down.
std::vector<GoneListener> &goneListeners() {
    static auto *listeners = new std::vector<GoneListener>();
    return *listeners;
}

} // namespace

void addLightGoneListener(const void *owner, LightGoneListener listener) {
    for (GoneListener &entry : goneListeners()) {
        if (entry.owner == owner) {
            entry.listener = std::move(listener);
            return;
        }
    }
    goneListeners().push_back({owner, std::move(listener)});
}

void removeLightGoneListener(const void *owner) {
    auto &listeners = goneListeners();
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [owner](const GoneListener &entry) { return entry.owner == owner; }),
                    listeners.end());
}

void tellLightGone(const Light *light) {
    // A listener may add or remove listeners: walk a copy.
    const std::vector<GoneListener> listeners = goneListeners();
    for (const GoneListener &entry : listeners) entry.listener(light);
}

} // namespace qz::scene
