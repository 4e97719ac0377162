#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

#include "base/SmallBlockPool.h"

namespace se {

class Object;

// From a native pointer to the script objects that wrap it, so that one native object keeps one script object
// per class. Exists from the script engine's set-up to the end of its tear-down.
class NativePtrToSeObjectMap {
public:
    using Map = std::unordered_multimap<void *, Object *, std::hash<void *>, std::equal_to<void *>,
                                        qz::PoolAllocator<std::pair<void *const, Object *>>>;
    using Range = std::pair<Map::iterator, Map::iterator>;

    static bool create();
    static void destroy();
    static bool isValid() { return s_valid; }
    static Map *instance() { return s_map; }

    static void emplace(void *nativePtr, Object *object);
    static void eraseEntry(void *nativePtr, Object *object);
    // Moves the entry of `object` from `from` to `to` (a wrapper whose private object now holds another native
    // object), the entry's node reused; one is made under `to` when `from` has none.
    static void retarget(void *from, void *to, Object *object);
    static void erase(void *nativePtr);
    static Range findAll(void *nativePtr);
    static size_t size();

    // Native code that destroys an object script may have wrapped: stop the wrappers from touching the map
    // when they are collected later, then erase the pointer's entries. Does nothing while the map is invalid.
    static void forgetNative(void *nativePtr);

private:
    static Map *s_map;
    static bool s_valid;
};

} // namespace se
