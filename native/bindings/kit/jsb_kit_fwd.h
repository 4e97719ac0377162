#pragma once

// The kit's names for headers that only name them: a unit's header declares its registration callback and its
// class table, and what includes that header (hand-written bindings, tests, benchmarks) compiles without the
// kit's templates, so that an edit of the kit does not reach it. What uses a table's members includes
// bindings/kit/jsb_kit.h.

namespace se {
class Object;
class Value;
class ScriptClass;
} // namespace se

namespace jsb::kit {
class Unit;
} // namespace jsb::kit
