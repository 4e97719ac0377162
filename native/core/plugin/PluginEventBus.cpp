/*
 * Delivers plugin events by walking a bus's groups in attachment order, with the buses kept in a
 * map local to getBus.
 */
#include "core/plugin/PluginEventBus.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace qz::plugin {

// Handlers must not attach or detach groups here: the loops iterate the vectors directly.
void Bus::dispatch(const EventBase &event) const {
    for (ListenerGroup *group : _groups) {
        for (const std::shared_ptr<Listener> &listener : group->listeners) {
            if (std::strcmp(event.eventName(), listener->eventName()) == 0) {
                listener->handle(event);
            }
        }
    }
}

void Bus::removeGroup(ListenerGroup *group) {
    _groups.erase(std::remove(_groups.begin(), _groups.end(), group), _groups.end());
}

Bus &getBus(int32_t id) {
    static std::unordered_map<int32_t, Bus> buses;
    return buses[id];
}

} // namespace qz::plugin
