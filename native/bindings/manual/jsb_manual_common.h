#pragma once

#include <cstddef>

#include "base/Log.h"
#include "bindings/jswrapper/SeApi.h"

// What the hand-written bindings share: the argument count check of their members (the messages carry the unit
// and the line of the call) and the namespace objects they fill.

namespace jsb {

// Whether the call has `count` arguments; else the unit's count message, and the member fails.
inline bool argumentsAre(const se::CallState &s, const char *unit, size_t count, int line = __builtin_LINE()) {
    if (s.argc() == count) return true;
    se::reportArgumentCount(unit, line, s.argc(), count);
    return false;
}
// Whether the call has `count` arguments or more; else the same message, expecting `count`.
inline bool argumentsAtLeast(const se::CallState &s, const char *unit, size_t count, int line = __builtin_LINE()) {
    if (s.argc() >= count) return true;
    se::reportArgumentCount(unit, line, s.argc(), count);
    return false;
}
// The same with the member's own error line `format`, which takes the unit, the line, the count given and the
// count expected.
inline bool argumentsAreOrWrite(se::CallState &s, const char *unit, size_t count, const char *format,
                                int line = __builtin_LINE()) {
    if (s.argc() == count) return true;
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, format, unit, line, static_cast<int>(s.argc()),
                         static_cast<int>(count));
    return false;
}
// The same with the line "Invalid number of arguments" of `function`.
inline bool argumentsAre(se::CallState &s, const char *unit, size_t count, const char *function,
                         int line = __builtin_LINE()) {
    if (s.argc() == count) return true;
    se::reportAtSource(unit, line, function, "Invalid number of arguments");
    return false;
}

// The object `name` on `global`, a new plain object there when it has none; the caller holds a reference to it
// and drops it when done.
inline se::Object *namespaceObject(se::Object *global, const char *name) {
    se::Value value;
    if (global->readProperty(name, &value) && value.isObject()) {
        se::Object *object = value.asObject();
        se::takeReference(object);
        return object;
    }
    se::Object *object = se::Object::newPlainObject();
    global->writeProperty(name, se::Value(object));
    return object;
}

} // namespace jsb
