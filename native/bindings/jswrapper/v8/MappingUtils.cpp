#include "bindings/jswrapper/v8/MappingUtils.h"

#include "bindings/jswrapper/v8/Object.h"

namespace se {

NativePtrToSeObjectMap::Map *NativePtrToSeObjectMap::s_map = nullptr;
bool NativePtrToSeObjectMap::s_valid = false;

bool NativePtrToSeObjectMap::create() {
    if (!s_map) s_map = new Map();
    s_valid = true;
    return s_map != nullptr;
}

void NativePtrToSeObjectMap::destroy() {
    delete s_map;
    s_map = nullptr;
    s_valid = false;
}

void NativePtrToSeObjectMap::emplace(void *nativePtr, Object *object) {
    if (s_map) s_map->emplace(nativePtr, object);
}

void NativePtrToSeObjectMap::eraseEntry(void *nativePtr, Object *object) {
    if (!s_map) return;
    auto range = s_map->equal_range(nativePtr);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == object) {
            s_map->erase(it);
            return;
        }
    }
}

void NativePtrToSeObjectMap::retarget(void *from, void *to, Object *object) {
    if (!s_map) return;
    auto range = s_map->equal_range(from);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != object) continue;
        Map::node_type node = s_map->extract(it);
        node.key() = to;
        s_map->insert(std::move(node));
        return;
    }
    s_map->emplace(to, object);
}

void NativePtrToSeObjectMap::erase(void *nativePtr) {
    if (s_map) s_map->erase(nativePtr);
}

NativePtrToSeObjectMap::Range NativePtrToSeObjectMap::findAll(void *nativePtr) {
    static Map empty;
    if (!s_map) return {empty.end(), empty.end()};
    return s_map->equal_range(nativePtr);
}

size_t NativePtrToSeObjectMap::size() { return s_map ? s_map->size() : 0; }

void NativePtrToSeObjectMap::forgetNative(void *nativePtr) {
    if (!s_valid || !s_map) return;
    auto range = s_map->equal_range(nativePtr);
    for (auto it = range.first; it != range.second; ++it) it->second->setUnmapOnCollect(false);
    s_map->erase(nativePtr);
}

} // namespace se
